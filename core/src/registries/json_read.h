#pragma once
// Reading registry answers: every member is tested for its type before it is read,
// so a malformed answer reads as missing parts, never as an exception.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/json.h"

namespace vantorel::registry {

// The member when `value` is an object that has it; else null.
const Json* member(const Json& value, std::string_view key);
// The member when it is a string / an array / an object; else null.
const std::string* text_at(const Json& value, std::string_view key);
const Json* array_at(const Json& value, std::string_view key);
const Json* object_at(const Json& value, std::string_view key);
// The strings of an array member, in order.
std::vector<std::string> strings_at(const Json& value, std::string_view key);
// The string `member` of each element of an array member, in order, where it is one.
std::vector<std::string> member_strings_at(const Json& value, std::string_view key, std::string_view member);
// What `read` makes of each element of an array member (an optional), in order,
// leaving out the elements it makes nothing of.
template <class Read>
auto read_each(const Json& value, std::string_view key, Read read) {
  std::vector<typename std::invoke_result_t<Read, const Json&>::value_type> out;
  if (const Json* list = array_at(value, key))
    for (const auto& e : *list)
      if (auto item = read(e)) out.push_back(std::move(*item));
  return out;
}
// A non-negative whole number (of the value itself / of its member), else none.
std::optional<uint64_t> whole(const Json& value);
std::optional<uint64_t> whole_at(const Json& value, std::string_view key);

}  // namespace vantorel::registry
