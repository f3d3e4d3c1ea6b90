// The registry of vt-inspect's sub-commands.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "inspect.h"

namespace vantorel::inspect {
namespace {

struct SubCommand {
  std::string args;
  Main main;
};

std::map<std::string, SubCommand>& table() {
  static std::map<std::string, SubCommand> t;
  return t;
}

}  // namespace

Registrar::Registrar(const char* name, const char* args, Main main) { table()[name] = {args, std::move(main)}; }

std::string usage() {
  std::string out = "usage: vt-inspect COMMAND ARGS...\n";
  for (const auto& [name, sub] : table()) out += "  " + name + " " + sub.args + "\n";
  return out;
}

int run(int argc, char** argv) {
  std::string name = argv[0];
  while (!name.empty() && name[0] == '-') name.erase(0, 1);
  auto it = table().find(name);
  if (it == table().end()) {
    std::fprintf(stderr, "vt-inspect: unknown command %s\n%s", argv[0], usage().c_str());
    return 2;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  return it->second.main(args);
}

}  // namespace vantorel::inspect
