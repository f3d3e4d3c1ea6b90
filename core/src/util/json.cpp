#include "util/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vantorel::util {

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string dump_pretty(const Json& j, int indent) {
  return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Result<Json> parse_json(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return fail(e.what());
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
