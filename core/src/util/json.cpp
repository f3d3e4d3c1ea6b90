#include "util/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "util/json_scan.h"

namespace vantorel::util {

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string dump_pretty(const Json& j, int indent) {
  return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Brackets outside strings, counted in one pass; text that is not JSON is left to the parser.
bool nested_deeper_than(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool deeper = false;
  scan_outside_strings(text, [&](char c) {
    if (c == '[' || c == '{')
      deeper = ++depth > limit;
    else if ((c == ']' || c == '}') && depth > 0)
      --depth;
    return !deeper;
  });
  return deeper;
}

}  // namespace

Result<Json> parse_json(std::string_view text) {
  if (nested_deeper_than(text, kMaxJsonDepth))
    return fail(fmt::format("JSON nested deeper than {} levels", kMaxJsonDepth));
  // The parser's own text ("[json.exception.parse_error.101] …") is not for the
  // user: only where it went wrong is kept.
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    return fail(fmt::format("not valid JSON (at byte {})", e.byte));
  } catch (const Json::exception&) {
    return fail("not valid JSON");
  }
}

std::string f32_text(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

Json f32(float v) {
  if (!std::isfinite(v)) return nullptr;
  // The double nearest the float's shortest text prints as that text.
  return std::strtod(f32_text(v).c_str(), nullptr);
}

Json f32_wide(float v) {
  if (!std::isfinite(v)) return nullptr;
  return static_cast<double>(v);
}

}  // namespace vantorel::util
