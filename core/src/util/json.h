#pragma once
// JSON helpers over nlohmann::json (object keys come out sorted).
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vantorel {

using Json = nlohmann::json;

namespace util {

// Compact text; invalid UTF-8 in strings is replaced, never thrown.
std::string dump(const Json& j);
std::string dump_pretty(const Json& j, int indent = 2);
// Deeper nesting than this is refused before parsing: the writer, copies and
// comparisons recurse once per level, and no record of ours comes near it.
inline constexpr size_t kMaxJsonDepth = 512;
// The error is the parser's own text: for the log, not for the user.
[[nodiscard]] Result<Json> parse_json(std::string_view text);

// A 32-bit float as JSON in its shortest form (0.1f is written 0.1); non-finite is null.
Json f32(float v);
// A 32-bit float widened to double (0.7f is written 0.699999988079071); non-finite is null.
Json f32_wide(float v);
// The shortest text that reads back as the same float ("0.1", "1", "1e-07").
std::string f32_text(float v);

// Members left out when empty.
inline void put_nonempty(Json& o, const char* key, const std::string& v) {
  if (!v.empty()) o[key] = v;
}
template <class T>
void put_nonempty(Json& o, const char* key, const std::vector<T>& v) {
  if (!v.empty()) o[key] = v;
}
template <class T>
void put_opt(Json& o, const char* key, const std::optional<T>& v) {
  if (v) o[key] = *v;
}
// Each item through its own `to_json` (found next to its type), in order.
template <class T>
Json json_array(const std::vector<T>& items) {
  Json a = Json::array();
  for (const auto& item : items) a.push_back(to_json(item));
  return a;
}
// An optional written as null when absent.
template <class T>
Json or_null(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace util
}  // namespace vantorel
