#pragma once
// vt-inspect: each stage registers a sub-command in its own file:
//   static const inspect::Registrar reg("lines", "FILE PAGE", &lines_main);
#include <functional>
#include <string>
#include <vector>

namespace vantorel::inspect {

using Main = std::function<int(const std::vector<std::string>& args)>;

struct Registrar {
  Registrar(const char* name, const char* args, Main main);
};

std::string usage();
// argv[0] is the sub-command, with or without leading dashes ("lines" or "--lines").
int run(int argc, char** argv);

}  // namespace vantorel::inspect
