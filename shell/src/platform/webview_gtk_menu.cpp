/*
 * Cuts WebKit's context menu down to editing entries and tidies separators. A backwards pass drops
 * every other non-separator, a forwards pass drops leading and doubled separators, a final step
 * drops a trailing one.
 */
#include "platform/webview_gtk_menu.h"

namespace vantorel::webview {
namespace {

bool editing(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return true;
    default:
      return false;
  }
}

bool is_separator(WebKitContextMenuItem* item) { return webkit_context_menu_item_is_separator(item); }

}  // namespace

void keep_editing_entries(WebKitContextMenu* menu) {
  // Backwards, so that removing an entry leaves the ones still to visit in place.
  for (guint i = webkit_context_menu_get_n_items(menu); i-- > 0;) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    if (!is_separator(item) && !editing(webkit_context_menu_item_get_stock_action(item)))
      webkit_context_menu_remove(menu, item);
  }
  // True whenever the last kept entry is a separator, so the next separator is removed.
  bool after_separator = true;  // a separator at the top goes too
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    const bool separator = is_separator(item);
    if (separator && after_separator) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    after_separator = separator;
    ++i;
  }
  // A menu ending in a separator loses that last one.
  if (guint n = webkit_context_menu_get_n_items(menu); n > 0 && after_separator)
    webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, n - 1));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  keep_editing_entries(menu);
  // Returning TRUE with nothing left shows no menu at all.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace vantorel::webview
