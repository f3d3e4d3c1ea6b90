#include "exports.h"

#include <fmt/format.h>

#include "platform/paths.h"
#include "platform/process.h"
#include "util/files.h"
#include "util/unicode.h"

namespace vantorel::exports {
namespace fs = std::filesystem;

namespace {

// Marks that reorder what follows them: "report\u202Etxt.exe" would show as "reportexe.txt".
bool bidi_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool dropped(char32_t c) {
  return c == '/' || c == ':' || c == '\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F) || bidi_control(c);
}

constexpr int kMaxNumbered = 9999;

}  // namespace

std::string file_name(std::string_view name) {
  std::string kept;
  util::for_each_char(name, [&](char32_t c, size_t from, size_t to) {
    if (!dropped(c)) kept.append(name.substr(from, to - from));
  });
  // Dots and white space are stripped from the front until neither is left: one
  // round of each would leave " ./ /.." as "..".
  std::string_view n = util::trim(kept);
  for (size_t before = n.size() + 1; n.size() != before;) {
    before = n.size();
    while (n.starts_with('.')) n.remove_prefix(1);
    n = util::trim_start(n);
  }
  return n.empty() ? kDefaultName : std::string(n);
}

std::string numbered_name(std::string_view name, int n) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) dot = name.size();
  return fmt::format("{} ({}){}", name.substr(0, dot), n, name.substr(dot));
}

Result<std::string> save(std::string_view name, std::string_view contents) {
  auto folder = paths::downloads_dir();
  if (!folder) folder = paths::home_dir();
  if (!folder) return fail("no place to save: no home folder");
  const std::string base = file_name(name);
  for (int n = 0; n <= kMaxNumbered; ++n) {
    fs::path target = *folder / (n == 0 ? base : numbered_name(base, n));
    auto created = util::files::create_new(target, contents);
    if (!created) return fail(fmt::format("could not save: {}", created.error()));
    if (*created) return util::make_valid_utf8(target.string());
  }
  return fail(fmt::format("could not save: too many files are named like {}", base));
}

bool is_web_or_mail_link(std::string_view link) {
  if (!link.starts_with("https://") && !link.starts_with("http://") && !link.starts_with("mailto:")) return false;
  bool clean = true;
  util::for_each_char(link, [&](char32_t c, size_t, size_t) {
    bool control = c <= 0x20 || (c >= 0x7F && c <= 0x9F);
    if (control || util::is_white_space(c)) clean = false;
  });
  return clean;
}

Status open_link(const std::string& link) {
  if (!is_web_or_mail_link(link)) return fail(kNotALink);
  if (auto st = process::open_link(link); !st) return fail(fmt::format("could not open the browser: {}", st.error()));
  return {};
}

}  // namespace vantorel::exports
