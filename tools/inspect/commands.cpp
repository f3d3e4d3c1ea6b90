// The registry of vt-inspect's sub-commands.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "inspect.h"
#include "util/numbers.h"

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

std::expected<std::vector<uint8_t>, int> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vt-inspect: cannot read %s\n", path.c_str());
    return std::unexpected(1);
  }
  return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Registrar::Registrar(const char* name, const char* args, Main main) { table()[name] = {args, std::move(main)}; }

std::string usage() {
  std::string out = "usage: vt-inspect COMMAND ARGS...\n";
  for (const auto& [name, sub] : table()) out += "  " + name + " " + sub.args + "\n";
  return out;
}

std::expected<FileAndPage, int> file_and_page(const std::vector<std::string>& args, const char* command) {
  auto page = args.size() == 2 ? util::parse_u32(args[1]) : std::nullopt;
  if (!page) {
    std::fprintf(stderr, "usage: vt-inspect %s FILE PAGE\n", command);
    return std::unexpected(2);
  }
  auto bytes = read_file(args[0]);
  if (!bytes) return std::unexpected(bytes.error());
  return FileAndPage{std::move(*bytes), *page};
}

std::expected<std::vector<uint8_t>, int> file_only(const std::vector<std::string>& args, const char* command) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: vt-inspect %s FILE\n", command);
    return std::unexpected(2);
  }
  return read_file(args[0]);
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
