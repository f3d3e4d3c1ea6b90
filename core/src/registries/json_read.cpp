/*
 * Type-checked readers for registry JSON. Each one finds the member through member, which gives
 * null for a non-object or a missing key, and returns null, an empty list or none when the type
 * differs.
 */
#include "registries/json_read.h"

namespace vantorel::registry {

const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

const std::string* text_at(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  return m && m->is_string() ? m->get_ptr<const std::string*>() : nullptr;
}

const Json* array_at(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  return m && m->is_array() ? m : nullptr;
}

const Json* object_at(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  return m && m->is_object() ? m : nullptr;
}

// Elements that are not strings are skipped: ["a", 3, "b"] reads as a, b.
std::vector<std::string> strings_at(const Json& value, std::string_view key) {
  std::vector<std::string> out;
  if (const Json* list = array_at(value, key))
    for (const auto& e : *list)
      if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

std::vector<std::string> member_strings_at(const Json& value, std::string_view key, std::string_view member) {
  std::vector<std::string> out;
  // Elements that are not objects, or lack that string member, are skipped.
  if (const Json* list = array_at(value, key))
    for (const auto& e : *list)
      if (const auto* text = text_at(e, member)) out.push_back(*text);
  return out;
}

// Signed integers count only when non-negative; a float such as 3.0 or a numeric string reads as
// none.
std::optional<uint64_t> whole(const Json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0) return static_cast<uint64_t>(value.get<int64_t>());
  return std::nullopt;
}

std::optional<uint64_t> whole_at(const Json& value, std::string_view key) {
  const Json* m = member(value, key);
  return m ? whole(*m) : std::nullopt;
}

}  // namespace vantorel::registry
