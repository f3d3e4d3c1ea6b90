/*
 * Runs a function on the default GLib main context: directly when the calling thread owns it,
 * otherwise queued, with the heap copy deleted afterwards.
 */
#include "platform/webview_gtk_main_loop.h"

#include <glib.h>

namespace vantorel::webview {

void on_main(std::function<void()> f) {
  auto* task = new std::function<void()>(std::move(f));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace vantorel::webview
