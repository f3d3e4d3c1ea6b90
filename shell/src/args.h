#pragma once
// Decoding a command's named JSON arguments. The first argument that is missing or
// has the wrong type stops the decoding: every later read yields an empty value,
// and error() names that key and the command.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app.h"
#include "util/json.h"

namespace vantorel::commands {

// How the bridge writes a callback channel and a byte array it uploaded beforehand.
inline constexpr const char* kChannelKey = "__vtChannel";
inline constexpr const char* kUploadKey = "__vtUpload";

struct ChatMessage {
  std::string role;
  std::string content;
};

// A front-end function the native side sends messages to while a command runs.
class Channel {
 public:
  Channel() = default;
  Channel(App app, uint64_t id) : app_(std::move(app)), id_(id) {}
  void send(const Json& message) const {
    if (app_) app_->send(id_, message);
  }

 private:
  std::optional<App> app_;
  uint64_t id_ = 0;
};

using Bytes = std::vector<uint8_t>;
using OptionalTexts = std::optional<std::vector<std::optional<std::string>>>;
using Entries = std::vector<std::pair<uint32_t, std::string>>;

class Args {
 public:
  Args(std::string_view command, const Json& args) : command_(command), args_(args) {}

  std::string text(const char* key);
  // A list of integers 0 to 255, or the handles of its uploaded parts (claimed here).
  Bytes bytes(const char* key);
  float f32(const char* key);
  // Non-negative integers that fit; -1 and 1.5 are refused.
  uint32_t u32(const char* key);
  uint64_t u64(const char* key);
  bool boolean(const char* key);
  // Missing or null is absent.
  std::optional<bool> opt_bool(const char* key);
  std::vector<std::string> texts(const char* key);
  OptionalTexts opt_texts(const char* key);
  std::vector<ChatMessage> messages(const char* key);
  // Pairs [number, text].
  Entries entries(const char* key);
  Channel channel(const char* key, const App& app);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::string_view command() const { return command_; }

 private:
  template <class T, class Decode>
  T read(const char* key, const char* expected, Decode decode);
  template <class T, class Decode>
  std::optional<T> read_optional(const char* key, const char* expected, Decode decode);

  std::string_view command_;
  const Json& args_;
  std::string error_;
};

}  // namespace vantorel::commands
