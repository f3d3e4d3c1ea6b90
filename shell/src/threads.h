#pragma once
// Detached worker threads: an escaped exception never ends the application, and a
// thread that cannot be created ends the process as the shell's contract says.
#include <functional>
#include <string_view>

namespace vantorel::threads {

// Runs body on a new detached thread with the default stack size. Anything thrown
// inside is caught and logged as "[shell] {what} ended abnormally: {message}".
void spawn_detached(std::string_view what, std::function<void()> body);

// The text of the exception in flight: its what(), a thrown text, else "internal error".
// Call only inside a catch block.
std::string current_exception_text();

// Writes the message on standard error and ends the process abnormally.
[[noreturn]] void fatal(std::string_view message);

}  // namespace vantorel::threads
