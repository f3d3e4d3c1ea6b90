// The sub-commands of vt-inspect; each stage adds its own entry.
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "inspect.h"

namespace vantorel::inspect {
namespace {

struct SubCommand {
  const char* args;
  std::function<int(const std::vector<std::string>&)> run;
};

const std::map<std::string, SubCommand>& table() {
  static const std::map<std::string, SubCommand> t = {};
  return t;
}

}  // namespace

std::string usage() {
  std::string out = "usage: vt-inspect COMMAND ARGS...\n";
  for (const auto& [name, sub] : table()) out += "  " + name + " " + sub.args + "\n";
  return out;
}

int run(int argc, char** argv) {
  std::string name = argv[0];
  auto it = table().find(name);
  if (it == table().end()) {
    std::fprintf(stderr, "vt-inspect: unknown command %s\n%s", name.c_str(), usage().c_str());
    return 2;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  return it->second.run(args);
}

}  // namespace vantorel::inspect
