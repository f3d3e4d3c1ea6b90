#include "exports.h"

#include <fmt/format.h>

#include "platform/paths.h"
#include "platform/process.h"
#include "util/files.h"
#include "util/unicode.h"

namespace vantorel::exports {
namespace fs = std::filesystem;

std::string file_name(std::string_view name) {
  std::string kept;
  for (char c : name)
    if (c != '/' && c != ':' && c != '\\' && c != '\0') kept += c;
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

Result<std::string> save(std::string_view name, std::string_view contents) {
  auto folder = paths::downloads_dir();
  if (!folder) folder = paths::home_dir();
  if (!folder) return fail("no place to save: no home folder");
  fs::path target = *folder / file_name(name);
  if (auto st = util::files::write(target, contents); !st) return fail(fmt::format("could not save: {}", st.error()));
  return util::make_valid_utf8(target.string());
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
