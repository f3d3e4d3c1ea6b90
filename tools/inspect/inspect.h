#pragma once
// vt-inspect: each stage registers a sub-command in its own file:
//   static const inspect::Registrar reg("lines", "FILE PAGE", &lines_main);
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace vantorel::inspect {

using Main = std::function<int(const std::vector<std::string>& args)>;

struct Registrar {
  Registrar(const char* name, const char* args, Main main);
};

std::string usage();

// The PDF bytes and page number of a "FILE PAGE" sub-command; on bad arguments or an
// unreadable file the message is printed and the exit status comes back instead.
struct FileAndPage {
  std::vector<uint8_t> bytes;
  uint32_t page = 0;
};
std::expected<FileAndPage, int> file_and_page(const std::vector<std::string>& args, const char* command);
// The PDF bytes of a "FILE" sub-command, with the same handling of bad arguments.
std::expected<std::vector<uint8_t>, int> file_only(const std::vector<std::string>& args, const char* command);
// argv[0] is the sub-command, with or without leading dashes ("lines" or "--lines").
int run(int argc, char** argv);

}  // namespace vantorel::inspect
