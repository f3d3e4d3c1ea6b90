// vt-inspect: runs one stage of the analysis on a PDF and prints its result.
#include <cstdio>
#include <string>

#include "inspect.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(vantorel::inspect::usage().c_str(), stderr);
    return 2;
  }
  return vantorel::inspect::run(argc - 1, argv + 1);
}
