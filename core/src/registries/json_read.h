#pragma once
// Reading registry answers: every member is tested for its type before it is read,
// so a malformed answer reads as missing parts, never as an exception.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace vantorel::registry {

// The member when `value` is an object that has it; else null.
const Json* member(const Json& value, std::string_view key);
// The member when it is a string / an array / an object; else null.
const std::string* text_at(const Json& value, std::string_view key);
const Json* array_at(const Json& value, std::string_view key);
const Json* object_at(const Json& value, std::string_view key);
// A non-negative whole number (of the value itself / of its member), else none.
std::optional<uint64_t> whole(const Json& value);
std::optional<uint64_t> whole_at(const Json& value, std::string_view key);

}  // namespace vantorel::registry
