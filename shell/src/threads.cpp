/*
 * Runs detached threads whose escaping exceptions are logged, turns the exception in flight into
 * message text, and ends the process on fatal errors; a thread that cannot be created goes to
 * fatal.
 */
#include "threads.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "util/diag.h"
#include "util/json.h"

namespace vantorel::threads {

std::string current_exception_text() {
  try {
    // Rethrowing the exception being handled lets each catch test its type; JSON errors get a
    // plain message while their details go to the log.
    throw;
  } catch (const Json::exception& e) {
    // The JSON library's own text ("[json.exception.type_error.302] …") is for the log.
    diag::line("shell", e.what());
    return "a record held a value of an unexpected kind";
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? s : "internal error";
  } catch (...) {
    return "internal error";
  }
}

void fatal(std::string_view message) {
  diag::raw(std::string(message) + "\n");
  std::abort();
}

void spawn_detached(std::string_view what, std::function<void()> body) {
  try {
    std::thread([what = std::string(what), body = std::move(body)] {
      try {
        body();
      } catch (...) {
        diag::line("shell", what + " ended abnormally: " + current_exception_text());
      }
    }).detach();
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
}

}  // namespace vantorel::threads
