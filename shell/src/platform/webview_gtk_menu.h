#pragma once
// The web view's right-click menu, cut down to the editing entries.
#include <webkit2/webkit2.h>

namespace vantorel::webview {

// Removes every entry but Copy over selected text and Cut, Copy, Paste, Delete and Select
// All in a text field, and the separators left at either end or doubled. The web view's
// own Back, Forward, Stop and Reload would throw away the open manuscript.
void keep_editing_entries(WebKitContextMenu* menu);

// The "context-menu" handler: the cut-down menu, or none when nothing is left.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                         gpointer data);

}  // namespace vantorel::webview
