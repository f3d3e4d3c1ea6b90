// vantorel-local: the application.
#include <unistd.h>

#include <cstdio>

#include "window_run.h"

int main(int argc, char** argv) {
  int status = vantorel::run_window(argc, argv);
  // Detached workers may still run: end without destroying what they might touch.
  std::fflush(nullptr);
  _exit(status);
}
