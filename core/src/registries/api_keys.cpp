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
  const char* id;  // also the key file's member
  const char* env_var;
};

constexpr std::array kServices{Service{"openalex", "VANTOREL_OPENALEX_KEY"},
                               Service{"semanticScholar", "VANTOREL_S2_KEY"}};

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
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  auto j = util::parse_json(text);
  if (!j) return std::nullopt;
  return std::move(*j);
}

std::optional<std::string> read(const char* env_var, const char* member) {
  std::optional<std::string> candidate = diag::env(env_var);
  if (!candidate) {
    auto j = file();
    if (!j || !j->is_object()) return std::nullopt;
    auto it = j->find(member);
    if (it == j->end() || !it->is_string()) return std::nullopt;
    candidate = it->get<std::string>();
  }
  auto key = util::trim(*candidate);
  if (key.empty()) return std::nullopt;
  return std::string(key);
}

Json set_fields() {
  Json out = Json::object();
  for (const auto& s : kServices) out[s.id] = read(s.env_var, s.id).has_value();
  return out;
}

Status save(std::string_view service, std::string_view key) {
  const Service* known = nullptr;
  for (const auto& s : kServices)
    if (service == s.id) known = &s;
  if (!known) return fail(fmt::format("no such service: {}", service));
  auto p = path();
  if (!p) return fail("no home folder");

  auto old = file();
  Json keys = old && old->is_object() ? std::move(*old) : Json::object();
  auto trimmed = util::trim(key);
  if (trimmed.empty())
    keys.erase(known->id);
  else
    keys[known->id] = std::string(trimmed);

  std::error_code ec;
  std::filesystem::create_directories(p->parent_path(), ec);
  if (ec) return fail(ec.message());
  return util::files::replace(*p, util::dump_pretty(keys, 2) + "\n", S_IRUSR | S_IWUSR);
}

}  // namespace vantorel::api_keys
