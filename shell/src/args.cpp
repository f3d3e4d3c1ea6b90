/*
 * Decodes one command's named JSON arguments through small decoders that each return an optional,
 * empty when the JSON has the wrong shape. Args::read applies a decoder to one key and records the
 * first failure as a message naming the key and the command. After that failure every read returns
 * an empty value without decoding. read_optional treats a missing or null key as absent and
 * otherwise reuses read, so a present value of the wrong type still sets the error. Each public
 * reader picks a decoder and the phrase "expected …" used in the message.
 */
#include "args.h"

#include <fmt/format.h>
#include <limits>

#include "uploads.h"

namespace vantorel::commands {
namespace {

// A non-object argument set has no members, so every key reads as missing.
const Json* member(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

template <class Int>
std::optional<Int> unsigned_of(const Json& v) {
  if (!v.is_number_integer()) return std::nullopt;  // 1.5 (and 2.0) are floats
  // A negative signed integer is refused here, before the unsigned read, so -1 is not turned into
  // a huge unsigned value.
  if (!v.is_number_unsigned() && v.get<int64_t>() < 0) return std::nullopt;
  uint64_t n = v.get<uint64_t>();
  // The range check is per target type: 256 fails for uint8_t and 4294967296 fails for uint32_t.
  if (n > std::numeric_limits<Int>::max()) return std::nullopt;
  return static_cast<Int>(n);
}

std::optional<std::string> text_of(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

// All or nothing: one bad item refuses the whole list, so ["a", 1] read as texts yields no list at
// all.
template <class T, class Decode>
std::optional<std::vector<T>> list_of(const Json& v, Decode decode) {
  if (!v.is_array()) return std::nullopt;
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    auto x = decode(item);
    if (!x) return std::nullopt;
    out.push_back(std::move(*x));
  }
  return out;
}

// {"__vtUpload": [handle, ...]}: the parts of one byte array, in order.
std::optional<Bytes> uploaded(const Json& v) {
  const Json* handles = member(v, kUploadKey);
  // The object must hold the upload key and nothing else; {"__vtUpload": ["h"], "x": 1} is
  // refused.
  if (!handles || v.size() != 1) return std::nullopt;
  auto names = list_of<std::string>(*handles, text_of);
  // An empty handle list is refused, not read as an empty byte array.
  if (!names || names->empty()) return std::nullopt;
  return uploads::take_all(*names);
}

std::optional<Bytes> bytes_of(const Json& v) {
  // Any object is taken as the uploaded form; otherwise only an array of integers 0 to 255 is
  // accepted.
  if (v.is_object()) return uploaded(v);
  if (!v.is_array()) return std::nullopt;
  Bytes out;
  out.reserve(v.size());
  for (const auto& b : v) {
    auto n = unsigned_of<uint8_t>(b);
    if (!n) return std::nullopt;
    out.push_back(*n);
  }
  return out;
}

std::optional<ChatMessage> message_of(const Json& v) {
  const Json* role = member(v, "role");
  const Json* content = member(v, "content");
  // Both members must be strings; any other members are ignored.
  if (!role || !content || !role->is_string() || !content->is_string()) return std::nullopt;
  return ChatMessage{role->get<std::string>(), content->get<std::string>()};
}

std::optional<std::pair<uint32_t, std::string>> entry_of(const Json& v) {
  // Exactly two elements, the number first: [3, "text"] is accepted and ["text", 3] is refused.
  if (!v.is_array() || v.size() != 2) return std::nullopt;
  auto number = unsigned_of<uint32_t>(v[0]);
  auto text = text_of(v[1]);
  if (!number || !text) return std::nullopt;
  return std::pair{*number, std::move(*text)};
}

}  // namespace

template <class T, class Decode>
T Args::read(const char* key, const char* expected, Decode decode) {
  // Once an error is recorded, decoding stops and later reads return T{}, so error() keeps naming
  // the first bad key.
  if (!ok()) return T{};
  const Json* v = member(args_, key);
  std::optional<T> out;
  if (v) out = decode(*v);
  if (out) return std::move(*out);
  // A missing key and a wrong type give different endings, such as `invalid argument "scale" for
  // command "x": missing` or `…: expected a number`.
  error_ = fmt::format("invalid argument \"{}\" for command \"{}\": {}", key, command_,
                       v ? fmt::format("expected {}", expected) : std::string("missing"));
  return T{};
}

template <class T, class Decode>
std::optional<T> Args::read_optional(const char* key, const char* expected, Decode decode) {
  if (!ok()) return std::nullopt;
  const Json* v = member(args_, key);
  // Missing or null ends here without touching error_.
  if (!v || v->is_null()) return std::nullopt;
  // The decoder's success is wrapped one level deeper so that read can tell "decoded to a value"
  // from "failed" and word the error as for any other key.
  return read<std::optional<T>>(key, expected, [&](const Json& j) -> std::optional<std::optional<T>> {
    auto x = decode(j);
    if (!x) return std::nullopt;
    return std::optional<T>(std::move(*x));
  });
}

std::string Args::text(const char* key) { return read<std::string>(key, "a text", text_of); }

Bytes Args::bytes(const char* key) { return read<Bytes>(key, "a byte array", bytes_of); }

float Args::f32(const char* key) {
  return read<float>(key, "a number", [](const Json& v) -> std::optional<float> {
    if (!v.is_number()) return std::nullopt;
    // Integers are accepted as well as floats; the value passes through double before narrowing to
    // float.
    return static_cast<float>(v.get<double>());
  });
}

uint32_t Args::u32(const char* key) {
  return read<uint32_t>(key, "an unsigned 32-bit integer", unsigned_of<uint32_t>);
}

uint64_t Args::u64(const char* key) {
  return read<uint64_t>(key, "an unsigned 64-bit integer", unsigned_of<uint64_t>);
}

bool Args::boolean(const char* key) {
  return read<bool>(key, "a boolean", [](const Json& v) -> std::optional<bool> {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
  });
}

std::optional<bool> Args::opt_bool(const char* key) {
  return read_optional<bool>(key, "a boolean or null", [](const Json& v) -> std::optional<bool> {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
  });
}

std::vector<std::string> Args::texts(const char* key) {
  return read<std::vector<std::string>>(key, "a list of texts",
                                        [](const Json& v) { return list_of<std::string>(v, text_of); });
}

OptionalTexts Args::opt_texts(const char* key) {
  using Item = std::optional<std::string>;
  auto item_of = [](const Json& v) -> std::optional<Item> {
    // Null items stay as empty entries: ["a", null] becomes {"a", nullopt}.
    if (v.is_null()) return Item{};
    auto t = text_of(v);
    if (!t) return std::nullopt;
    return Item{std::move(*t)};
  };
  return read_optional<std::vector<Item>>(key, "a list of texts or nulls",
                                          [&](const Json& v) { return list_of<Item>(v, item_of); });
}

std::vector<ChatMessage> Args::messages(const char* key) {
  return read<std::vector<ChatMessage>>(key, "a list of chat messages",
                                        [](const Json& v) { return list_of<ChatMessage>(v, message_of); });
}

Entries Args::entries(const char* key) {
  return read<Entries>(key, "a list of [number, text] pairs",
                       [](const Json& v) { return list_of<std::pair<uint32_t, std::string>>(v, entry_of); });
}

Channel Args::channel(const char* key, const App& app) {
  return read<Channel>(key, "a callback channel", [&](const Json& v) -> std::optional<Channel> {
    const Json* id = member(v, kChannelKey);
    // The channel object must hold only the channel key, and its id must be an unsigned 64-bit
    // integer.
    if (!id || v.size() != 1) return std::nullopt;
    auto n = unsigned_of<uint64_t>(*id);
    if (!n) return std::nullopt;
    return Channel(app, *n);
  });
}

}  // namespace vantorel::commands
