#pragma once
// Running work on the GTK main loop from any thread.
#include <functional>

namespace vantorel::webview {

// Runs f on the main loop: at once when called there, else queued in call order.
void on_main(std::function<void()> f);

}  // namespace vantorel::webview
