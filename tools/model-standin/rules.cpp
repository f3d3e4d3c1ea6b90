#include "rules.h"

#include <fstream>
#include <initializer_list>
#include <sstream>

#include <fmt/format.h>

#include "util/base64.h"
#include "util/sha256.h"
#include "util/unicode.h"

namespace vantorel::standin {
namespace {

constexpr size_t kDefaultChunkChars = 16;

// A typo in a rules file must fail loudly, not turn into a silent default.
void check_keys(const Json& o, std::string_view where, std::initializer_list<std::string_view> known) {
  if (!o.is_object()) throw std::runtime_error(fmt::format("{}: expected an object", where));
  for (const auto& [key, _] : o.items()) {
    bool ok = false;
    for (auto k : known) ok = ok || k == key;
    if (!ok) throw std::runtime_error(fmt::format("{}: unknown member \"{}\"", where, key));
  }
}

template <class T>
std::optional<T> opt(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end()) return std::nullopt;
  return it->get<T>();
}

std::vector<std::string> chunks_of(std::string_view text, size_t chars) {
  std::vector<std::string> out;
  while (!text.empty()) {
    size_t cut = util::byte_offset_of_char(text, chars);
    out.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  return out;
}

StreamLine stream_line(const Json& item, std::string_view where) {
  if (item.is_string()) return {StreamLine::Kind::content, item.get<std::string>()};
  check_keys(item, where, {"raw", "error"});
  if (auto raw = opt<std::string>(item, "raw")) return {StreamLine::Kind::raw, *raw};
  if (auto err = opt<std::string>(item, "error")) return {StreamLine::Kind::error, *err};
  throw std::runtime_error(fmt::format("{}: needs \"raw\" or \"error\"", where));
}

ChatReply chat_reply(const Json& o, std::string_view where) {
  check_keys(o, where, {"reply", "json", "lines", "chunk_chars", "stream", "body", "error", "status",
                        "delay_ms", "cut_after", "stats"});
  ChatReply r;
  if (auto text = opt<std::string>(o, "reply")) r.content = *text;
  if (auto it = o.find("json"); it != o.end()) r.content = util::dump(*it);
  size_t chars = opt<size_t>(o, "chunk_chars").value_or(kDefaultChunkChars);
  if (chars == 0) throw std::runtime_error(fmt::format("{}.chunk_chars: must be at least 1", where));
  if (auto it = o.find("lines"); it != o.end()) {
    std::string content;
    for (size_t i = 0; i < it->size(); ++i) {
      r.lines.push_back(stream_line(it->at(i), fmt::format("{}.lines[{}]", where, i)));
      if (r.lines.back().kind == StreamLine::Kind::content) content += r.lines.back().text;
    }
    if (!o.contains("reply") && !o.contains("json")) r.content = content;
  } else {
    for (auto& piece : chunks_of(r.content, chars)) r.lines.push_back({StreamLine::Kind::content, piece});
  }
  r.stream = opt<bool>(o, "stream");
  r.body = opt<std::string>(o, "body");
  r.error = opt<std::string>(o, "error");
  r.status = opt<int>(o, "status");
  r.delay_ms = opt<uint32_t>(o, "delay_ms").value_or(0);
  r.cut_after = opt<uint64_t>(o, "cut_after");
  if (auto it = o.find("stats"); it != o.end()) {
    check_keys(*it, fmt::format("{}.stats", where), {"prompt_eval_count", "prompt_eval_duration", "eval_count",
                                                      "eval_duration", "load_duration", "total_duration"});
    r.stats = *it;
  }
  return r;
}

ChatRule chat_rule(const Json& o, std::string_view where) {
  check_keys(o, where, {"model", "contains", "pattern", "image", "image_sha256", "times", "reply", "json", "lines", "chunk_chars",
                        "stream", "body", "error", "status", "delay_ms", "cut_after", "stats"});
  ChatRule rule;
  rule.model = opt<std::string>(o, "model");
  rule.contains = opt<std::string>(o, "contains");
  if (auto p = opt<std::string>(o, "pattern")) {
    rule.pattern = std::make_shared<util::Regex>(*p);
    if (!rule.pattern->ok())
      throw std::runtime_error(fmt::format("{}.pattern: {}", where, rule.pattern->error()));
  }
  rule.image = opt<bool>(o, "image");
  rule.image_sha256 = opt<std::string>(o, "image_sha256");
  if (rule.image_sha256) *rule.image_sha256 = util::to_lower(*rule.image_sha256);
  rule.times = opt<uint64_t>(o, "times");
  Json reply = o;
  for (auto key : {"model", "contains", "pattern", "image", "image_sha256", "times"}) reply.erase(key);
  rule.reply = chat_reply(reply, where);
  return rule;
}

PullRule pull_rule(const Json& o, std::string_view where) {
  check_keys(o, where, {"total", "steps", "progress", "delay_ms", "error", "status", "stall_ms", "cut_after"});
  PullRule r;
  r.total = opt<uint64_t>(o, "total").value_or(r.total);
  r.steps = opt<uint32_t>(o, "steps").value_or(r.steps);
  r.progress = opt<bool>(o, "progress").value_or(true);
  r.delay_ms = opt<uint32_t>(o, "delay_ms").value_or(0);
  r.error = opt<std::string>(o, "error");
  r.status = opt<int>(o, "status");
  r.stall_ms = opt<uint32_t>(o, "stall_ms");
  r.cut_after = opt<uint64_t>(o, "cut_after");
  return r;
}

ShowRule show_rule(const Json& o, std::string_view where) {
  check_keys(o, where, {"status", "delay_ms"});
  return {opt<int>(o, "status"), opt<uint32_t>(o, "delay_ms").value_or(0)};
}

template <class R, class F>
std::map<std::string, R> by_model(const Json& o, const char* name, F parse) {
  std::map<std::string, R> out;
  auto it = o.find(name);
  if (it == o.end()) return out;
  if (!it->is_object()) throw std::runtime_error(fmt::format("{}: expected an object", name));
  for (const auto& [model, rule] : it->items()) out[model] = parse(rule, fmt::format("{}.{}", name, model));
  return out;
}

template <class R>
const R& for_model(const std::map<std::string, R>& rules, const std::string& model) {
  static const R fallback;
  if (auto it = rules.find(model); it != rules.end()) return it->second;
  if (auto it = rules.find("*"); it != rules.end()) return it->second;
  return fallback;
}

}  // namespace

const PullRule& Rules::pull_for(const std::string& model) const { return for_model(pull, model); }
const ShowRule& Rules::show_for(const std::string& model) const { return for_model(show, model); }

Result<Rules> parse_rules(const Json& j) {
  try {
    check_keys(j, "rules", {"models", "pull", "show", "chat", "default"});
    Rules r;
    r.models = opt<std::vector<std::string>>(j, "models").value_or(std::vector<std::string>{});
    r.pull = by_model<PullRule>(j, "pull", pull_rule);
    r.show = by_model<ShowRule>(j, "show", show_rule);
    if (auto it = j.find("chat"); it != j.end()) {
      if (!it->is_array()) throw std::runtime_error("chat: expected an array");
      for (size_t i = 0; i < it->size(); ++i) r.chat.push_back(chat_rule(it->at(i), fmt::format("chat[{}]", i)));
    }
    r.fallback = chat_reply(j.value("default", Json{{"reply", "ok"}}), "default");
    return r;
  } catch (const std::exception& e) {
    return fail(fmt::format("rules: {}", e.what()));
  }
}

Result<Rules> load_rules(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(fmt::format("rules: cannot open {}", path));
  std::stringstream text;
  text << in.rdbuf();
  auto j = util::parse_json(text.str());
  if (!j) return fail(fmt::format("rules: {}: {}", path, j.error()));
  return parse_rules(*j);
}

ChatQuery chat_query(const Json& request) {
  ChatQuery q;
  if (auto m = request.find("model"); m != request.end() && m->is_string()) q.model = m->get<std::string>();
  auto msgs = request.find("messages");
  if (msgs == request.end() || !msgs->is_array()) return q;
  for (auto it = msgs->rbegin(); it != msgs->rend(); ++it) {
    if (!it->is_object() || it->value("role", Json()) != "user") continue;
    if (auto c = it->find("content"); c != it->end() && c->is_string()) q.last_user = c->get<std::string>();
    auto images = it->find("images");
    q.image = images != it->end() && images->is_array() && !images->empty();
    if (q.image && images->front().is_string())
      if (auto bytes = util::base64_decode(images->front().get_ref<const std::string&>()))
        q.image_sha256 = util::sha256_hex(bytes->data(), bytes->size());
    break;
  }
  return q;
}

bool rule_matches(const ChatRule& rule, const ChatQuery& q) {
  if (rule.model && *rule.model != q.model) return false;
  if (rule.contains && q.last_user.find(*rule.contains) == std::string::npos) return false;
  if (rule.pattern && !rule.pattern->test(q.last_user)) return false;
  if (rule.image && *rule.image != q.image) return false;
  if (rule.image_sha256 && *rule.image_sha256 != q.image_sha256) return false;
  return true;
}

}  // namespace vantorel::standin
