#pragma once
// The stand-in's script: which models it has and how it answers (README.md).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/regex.h"
#include "util/result.h"

namespace vantorel::standin {

// One line of a streamed chat reply.
struct StreamLine {
  enum class Kind { content, raw, error } kind = Kind::content;
  std::string text;
};

struct ChatReply {
  std::string content;                // the whole reply text
  std::vector<StreamLine> lines;      // the streamed form, before the final line
  std::optional<bool> stream;         // force whole or streamed; else the request decides
  std::optional<std::string> body;    // raw body of a whole reply (malformed on purpose)
  std::optional<std::string> error;   // error line (streamed) or error body (whole)
  std::optional<int> status;          // HTTP status instead of a reply
  uint32_t delay_ms = 0;              // before the reply and between streamed lines
  std::optional<uint64_t> cut_after;  // lines (streamed) or body bytes (whole), then the connection drops
  Json stats = Json::object();        // members merged into the final line
};

struct ChatRule {
  std::optional<std::string> model;
  std::optional<std::string> contains;
  std::shared_ptr<util::Regex> pattern;
  std::optional<bool> image;
  std::optional<std::string> image_sha256;  // lower-case hex of the first image's bytes
  std::optional<uint64_t> times;  // serves at most this many requests
  ChatReply reply;
};

struct PullRule {
  uint64_t total = 1000;  // bytes of the one layer
  uint32_t steps = 4;     // progress lines
  bool progress = true;
  uint32_t delay_ms = 0;  // between lines
  std::optional<std::string> error;
  std::optional<int> status;
  std::optional<uint32_t> stall_ms;  // hold the stream open this long after the progress
  std::optional<uint64_t> cut_after;
};

struct ShowRule {
  std::optional<int> status;
  uint32_t delay_ms = 0;
};

struct Rules {
  std::vector<std::string> models;  // present at start
  std::map<std::string, PullRule> pull;  // by model name, "*" for any
  std::map<std::string, ShowRule> show;
  std::vector<ChatRule> chat;       // first match wins
  ChatReply fallback;               // when no rule matches

  const PullRule& pull_for(const std::string& model) const;
  const ShowRule& show_for(const std::string& model) const;
};

[[nodiscard]] Result<Rules> parse_rules(const Json& j);
[[nodiscard]] Result<Rules> load_rules(const std::string& path);

// What a chat rule looks at in a request.
struct ChatQuery {
  std::string model;
  std::string last_user;  // content of the last "user" message
  bool image = false;     // that message carries an image
  std::string image_sha256;  // of its first image, decoded; empty without one
};
ChatQuery chat_query(const Json& request);
bool rule_matches(const ChatRule& rule, const ChatQuery& q);

}  // namespace vantorel::standin
