// vt-inspect events FILE [--toc] [--scale S]: runs the pipeline on a PDF through the
// in-process host and prints one {"event":…,"payload":…} line per event.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host.h"
#include "inspect.h"
#include "pipeline.h"
#include "util/json.h"
#include "util/numbers.h"

namespace vantorel::inspect {
namespace {

struct Options {
  std::string file;
  bool toc = false;
  float scale = 1.5f;
};

std::optional<Options> parse(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--toc") {
      o.toc = true;
    } else if (args[i] == "--scale" && i + 1 < args.size()) {
      char* end = nullptr;
      o.scale = std::strtof(args[++i].c_str(), &end);
      if (end == args[i].c_str() || *end || !(o.scale > 0)) return std::nullopt;
    } else if (o.file.empty() && !args[i].starts_with("--")) {
      o.file = args[i];
    } else {
      return std::nullopt;
    }
  }
  if (o.file.empty()) return std::nullopt;
  return o;
}

int events_main(const std::vector<std::string>& args) {
  auto o = parse(args);
  if (!o) {
    std::fputs("usage: vt-inspect events FILE [--toc] [--scale S]\n", stderr);
    return 2;
  }
  std::FILE* f = std::fopen(o->file.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "vt-inspect: cannot read %s\n", o->file.c_str());
    return 2;
  }
  pdf::Bytes bytes;
  uint8_t buf[1 << 16];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);

  bool failed = false;
  host::Host host([&](const host::Event& e) {
    std::string line = util::dump(Json{{"event", e.name}, {"payload", e.payload}});
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (e.name == "error") failed = true;
  });
  std::string name = std::filesystem::path(o->file).filename().string();
  pipeline::run(host.app(), std::move(bytes), name, o->toc, o->scale);
  // The warm-up thread may still be waiting for the model server: do not wait for it.
  std::fflush(nullptr);
  _exit(failed ? 1 : 0);
}

const Registrar reg("events", "FILE [--toc] [--scale S]", &events_main);

}  // namespace
}  // namespace vantorel::inspect
