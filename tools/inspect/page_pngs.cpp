// vt-inspect page-images FILE OUTDIR [--pages N] [--scale S]: renders the first N pages (default
// 60, at most 200) as OUTDIR/{page}.png and writes OUTDIR/pages.json, one {page, total, width,
// height, runs} per page, for the development server's replay of stored analyses.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "inspect.h"
#include "pdf/intake.h"
#include "util/files.h"
#include "util/json.h"
#include "util/numbers.h"

namespace vantorel::inspect {
namespace {
namespace fs = std::filesystem;

constexpr uint32_t kMaxPages = 200;

struct Options {
  std::string file;
  fs::path out;
  uint32_t pages = 60;
  float scale = 1.5f;
};

std::optional<Options> parse(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> plain;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--pages" && i + 1 < args.size()) {
      auto n = util::parse_u32(args[++i]);
      if (!n || *n == 0 || *n > kMaxPages) return std::nullopt;
      o.pages = *n;
    } else if (args[i] == "--scale" && i + 1 < args.size()) {
      char* end = nullptr;
      o.scale = std::strtof(args[++i].c_str(), &end);
      if (end == args[i].c_str() || *end || !(o.scale > 0 && o.scale <= 4)) return std::nullopt;
    } else if (args[i].starts_with("--")) {
      return std::nullopt;
    } else {
      plain.push_back(args[i]);
    }
  }
  if (plain.size() != 2) return std::nullopt;
  o.file = plain[0];
  o.out = plain[1];
  return o;
}

std::string_view text_of(const pdf::Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

int page_images_main(const std::vector<std::string>& args) {
  auto o = parse(args);
  if (!o) {
    std::fputs("usage: vt-inspect page-images FILE OUTDIR [--pages N (1-200)] [--scale S]\n", stderr);
    return 2;
  }
  auto bytes = file_only({o->file}, "page-images");
  if (!bytes) return bytes.error();
  std::error_code ec;
  fs::create_directories(o->out, ec);
  if (ec) {
    std::fprintf(stderr, "vt-inspect: cannot make %s: %s\n", o->out.c_str(), ec.message().c_str());
    return 1;
  }
  Json pages = Json::array();
  bool written = true;
  auto done = pdf::rasterize_bytes_streaming(std::move(*bytes), o->pages, o->scale, [&](const pdf::PageImage& p, uint32_t total) {
    auto st = util::files::write(o->out / (std::to_string(p.page) + ".png"), text_of(p.png));
    if (!st) {
      std::fprintf(stderr, "vt-inspect: %s\n", st.error().c_str());
      written = false;
    }
    pages.push_back(Json{{"page", p.page}, {"total", total}, {"width", p.width}, {"height", p.height}, {"runs", pdf::to_json(p.runs)}});
  });
  if (!done) {
    std::fprintf(stderr, "vt-inspect: %s\n", done.error().c_str());
    return 1;
  }
  if (!written) return 1;
  if (auto st = util::files::write(o->out / "pages.json", util::dump(pages)); !st) {
    std::fprintf(stderr, "vt-inspect: %s\n", st.error().c_str());
    return 1;
  }
  return 0;
}

const Registrar reg("page-images", "FILE OUTDIR [--pages N] [--scale S]", &page_images_main);

}  // namespace
}  // namespace vantorel::inspect
