/*
 * Looks up the user's registry keys and stores them. read takes an environment variable first and
 * falls back to a member of the JSON key file in the application's data folder; with_openalex and
 * set_fields build on it. save merges one trimmed key into the existing file, moving an unusable
 * file aside instead of overwriting it, and rewrites the whole file owner-only. Only presence
 * flags and error texts leave this code, never key values.
 */
#include "registries/api_keys.h"

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "util/diag.h"
#include "util/files.h"
#include "util/folders.h"
#include "util/unicode.h"

namespace vantorel::api_keys {
namespace {

struct Service {
  // The id doubles as the member name in the key file and as the service name save accepts.
  const char* id;  // also the key file's member
  const char* env_var;
};

constexpr std::array kServices{Service{"openalex", "VANTOREL_OPENALEX_KEY"},
                               Service{"semanticScholar", "VANTOREL_S2_KEY"}};

// A key file that cannot be read may still hold the other service's key, typed by
// hand: it is kept under ".bad" rather than replaced.
void keep_aside_unreadable(const std::filesystem::path& p) {
  std::error_code ec;
  // symlink_status makes a dangling link count as present, so it is moved too; when nothing exists
  // there is nothing to keep and no message is written.
  if (!std::filesystem::exists(std::filesystem::symlink_status(p, ec))) return;
  auto aside = p;
  aside += ".bad";
  std::filesystem::rename(p, aside, ec);
  // The kept copy is narrowed to owner read and write, since it may still hold a key.
  if (!ec) std::filesystem::permissions(aside, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                        std::filesystem::perm_options::replace, ec);
  // The log names only the error or the new file name, never any content.
  if (ec)
    diag::line("api_keys", fmt::format("the key file could not be read nor kept aside: {}", ec.message()));
  else
    diag::line("api_keys", fmt::format("the key file could not be read; it was kept as {} and a new one written",
                                       aside.filename().string()));
}

}  // namespace

std::optional<std::filesystem::path> path() {
  auto dir = util::folders::app_data();
  if (!dir) return std::nullopt;
  return *dir / "api-keys.json";
}

std::optional<Json> file() {
  auto p = path();
  if (!p) return std::nullopt;
  std::ifstream in(*p, std::ios::binary);
  if (!in) return std::nullopt;
  // The whole file is read as bytes; a stream in the bad state yields none instead of a partial
  // text.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  auto j = util::parse_json(text);
  if (!j) return std::nullopt;
  return std::move(*j);
}

std::optional<std::string> read(const char* env_var, const char* member) {
  std::optional<std::string> candidate = diag::env(env_var);
  // The file is consulted only when the variable is unset; a set but blank variable trims to empty
  // and yields none without reading the file.
  if (!candidate) {
    auto j = file();
    if (!j || !j->is_object()) return std::nullopt;
    auto it = j->find(member);
    // A missing member or one that is not a string yields none.
    if (it == j->end() || !it->is_string()) return std::nullopt;
    candidate = it->get<std::string>();
  }
  auto key = util::trim(*candidate);
  if (key.empty()) return std::nullopt;
  return std::string(key);
}

registry::Request with_openalex(registry::Request request) {
  // The literals match the first entry of kServices; without a key the request goes out unchanged.
  if (auto key = read("VANTOREL_OPENALEX_KEY", "openalex")) registry::set_query(request, "api_key", std::move(*key));
  return request;
}

Json set_fields() {
  Json out = Json::object();
  // Each entry is a flag, so the window learns whether a key exists but never its value.
  for (const auto& s : kServices) out[s.id] = read(s.env_var, s.id).has_value();
  return out;
}

Status save(std::string_view service, std::string_view key) {
  const Service* known = nullptr;
  // The service must match an id exactly; anything else is refused before the file is touched.
  for (const auto& s : kServices)
    if (service == s.id) known = &s;
  if (!known) return fail(fmt::format("no such service: {}", service));
  auto p = path();
  if (!p) return fail("no home folder");

  auto old = file();
  // A missing file reaches keep_aside_unreadable too, which returns at once when nothing exists; a
  // file that is unreadable, not JSON, or JSON but not an object is moved aside, and writing
  // starts from an empty object.
  if (!old || !old->is_object()) keep_aside_unreadable(*p);
  Json keys = old && old->is_object() ? std::move(*old) : Json::object();
  auto trimmed = util::trim(key);
  // A key that trims to empty removes the member, while the other service's key stays.
  if (trimmed.empty())
    keys.erase(known->id);
  else
    keys[known->id] = std::string(trimmed);

  // The data folder is created before writing, since it may not exist yet.
  if (auto made = util::folders::make_app_data(); !made) return fail(made.error());
  // The mode is owner read and write only, and the text is indented by 2 with a closing newline.
  return util::files::replace(*p, util::dump_pretty(keys, 2) + "\n", S_IRUSR | S_IWUSR);
}

}  // namespace vantorel::api_keys
