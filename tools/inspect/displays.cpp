// vt-inspect displays FILE: the figures and tables a PDF defines and mentions, as the
// native readers find them, one fact a line:
//   figures 1 2 | tables 1 2 4 | appendix start p5 left 0.085 | appendix figure 3
//   supplementary figure S2a p3 "<caption>" | rotated table 2 p2 "<text>"
//   mention figure 1 p1 "<snippet>" | mention supplementary figure S2 p1 "<snippet>"
#include "native/displays/displays.h"

#include <fmt/format.h>

#include <cstdio>

#include "inspect.h"
#include "native/bibliography/bibliography.h"
#include "native/pages.h"
#include "page_images.h"
#include "util/debug_form.h"
#include "util/unicode.h"

namespace vantorel::inspect {
namespace {

namespace displays = native::displays;

constexpr size_t kShownChars = 80;

void print(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

std::string shown(std::string_view text) { return util::debug_quoted(util::first_chars(text, kShownChars)); }

std::string numbers(const std::vector<uint32_t>& list) {
  std::string out;
  for (uint32_t n : list) out += fmt::format(" {}", n);
  return out;
}

void print_mentions(std::string_view kind, const std::map<uint32_t, std::vector<crosscheck::Mention>>& map) {
  for (const auto& [number, list] : map)
    for (const crosscheck::Mention& m : list)
      print(fmt::format("mention {} {} p{} {}", kind, number, m.page, shown(m.snippet)));
}

int displays_main(const std::vector<std::string>& args) {
  auto images = page_images(args, "displays");
  if (!images) return images.error();
  const pages::Runs runs = pages::runs_of(*images);
  std::optional<displays::ReferenceStart> references;
  if (auto entries = native::bibliography::from_pages(runs); !entries.empty())
    references = displays::ReferenceStart{entries.front().page, entries.front().t, entries.front().l};

  const auto appendix = displays::appendix_start(runs, references);
  const displays::CaptionNumbers captions = displays::caption_numbers(runs, appendix);
  print("figures" + numbers(captions.figures));
  print("tables" + numbers(captions.tables));
  if (appendix)
    print(
        fmt::format("appendix start p{} {} {:.3f}", appendix->page, appendix->right ? "right" : "left", appendix->top));
  for (const auto& item : captions.appendix) print(fmt::format("appendix {} {}", item.kind, item.number));
  for (const auto& s : displays::supplementary_captions(runs))
    print(fmt::format("supplementary {} {} p{} {}", s.kind, s.id, s.page, shown(s.caption)));
  for (const auto& r : displays::rotated(runs))
    print(fmt::format("rotated {} {} p{} {}", r.kind, r.number, r.page, shown(r.text)));

  const parsed::DisplayMentions found = displays::mentions(runs, references);
  print_mentions("figure", found.figures);
  print_mentions("table", found.tables);
  for (const auto& [key, list] : found.supplementary)
    for (const crosscheck::Mention& m : list)
      print(fmt::format("mention supplementary {} {} p{} {}", key.first, key.second, m.page, shown(m.snippet)));
  return 0;
}

const Registrar reg("displays", "FILE", &displays_main);

}  // namespace
}  // namespace vantorel::inspect
