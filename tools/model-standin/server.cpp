#include "server.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "util/sha256.h"

namespace vantorel::standin {
namespace {

constexpr const char* kNdjson = "application/x-ndjson";
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kCreatedAt = "2025-01-01T00:00:00Z";

void pause_ms(uint32_t ms) {
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void send_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(util::dump(body), kJson);
}

void send_error(httplib::Response& res, int status, const std::string& text) {
  send_json(res, status, Json{{"error", text}});
}

// The model a request names ("model", or the older "name").
std::string model_of(const Json& body) {
  for (auto key : {"model", "name"})
    if (auto it = body.find(key); it != body.end() && it->is_string()) return it->get<std::string>();
  return {};
}

bool wants_stream(const Json& body) {
  auto it = body.find("stream");
  return it == body.end() || !it->is_boolean() || it->get<bool>();
}

// Sends the lines one by one; `cut_after` lines in, the connection drops without
// the rest. `after_all` runs once every line went out.
void stream_lines(httplib::Response& res, std::vector<std::string> lines, uint32_t delay_ms,
                  std::optional<uint64_t> cut_after, std::function<void()> after_all,
                  std::optional<uint32_t> stall_ms = std::nullopt) {
  res.status = 200;
  res.set_chunked_content_provider(
      kNdjson, [lines = std::move(lines), delay_ms, cut_after, after_all = std::move(after_all), stall_ms](
                   size_t, httplib::DataSink& sink) {
        for (size_t i = 0; i < lines.size(); ++i) {
          if (cut_after && i >= *cut_after) return false;
          if (i) pause_ms(delay_ms);
          std::string line = lines[i] + "\n";
          if (!sink.write(line.data(), line.size())) return false;
        }
        if (stall_ms) {
          // Hold the stream open, then drop it: a download that never finishes.
          auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(*stall_ms);
          while (std::chrono::steady_clock::now() < until && sink.is_writable()) pause_ms(50);
          return false;
        }
        if (after_all) after_all();
        sink.done();
        return true;
      });
}

Json final_stats(const ChatReply& r, size_t lines) {
  Json s = {{"prompt_eval_count", 12},
            {"prompt_eval_duration", 120000000},
            {"eval_count", lines},
            {"eval_duration", 50000000},
            {"load_duration", 1000000},
            {"total_duration", 171000000}};
  s.update(r.stats);
  return s;
}

Json chat_line(const std::string& model, const std::string& content, bool done) {
  return {{"model", model},
          {"created_at", kCreatedAt},
          {"message", {{"role", "assistant"}, {"content", content}}},
          {"done", done}};
}

void chat_whole(const ChatReply& r, const std::string& model, httplib::Response& res) {
  std::string body;
  res.status = 200;
  if (r.body) {
    body = *r.body;
  } else if (r.error) {
    res.status = 500;
    body = util::dump(Json{{"error", *r.error}});
  } else {
    Json reply = chat_line(model, r.content, true);
    reply["done_reason"] = "stop";
    reply.update(final_stats(r, r.lines.size()));
    body = util::dump(reply);
  }
  if (!r.cut_after) {
    res.set_content(body, kJson);
    return;
  }
  // Announce the whole length, send only the first bytes.
  size_t cut = std::min<size_t>(*r.cut_after, body.size());
  res.set_content_provider(body.size(), kJson, [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
    if (offset < cut) sink.write(body.data() + offset, cut - offset);
    return false;
  });
}

void chat_streamed(const ChatReply& r, const std::string& model, httplib::Response& res) {
  std::vector<std::string> lines;
  for (const auto& l : r.lines) {
    switch (l.kind) {
      case StreamLine::Kind::content: lines.push_back(util::dump(chat_line(model, l.text, false))); break;
      case StreamLine::Kind::raw: lines.push_back(l.text); break;
      case StreamLine::Kind::error: lines.push_back(util::dump(Json{{"error", l.text}})); break;
    }
  }
  if (r.error) {
    lines.push_back(util::dump(Json{{"error", *r.error}}));
  } else {
    Json last = chat_line(model, "", true);
    last["done_reason"] = "stop";
    last.update(final_stats(r, r.lines.size()));
    lines.push_back(util::dump(last));
  }
  stream_lines(res, std::move(lines), r.delay_ms, r.cut_after, nullptr);
}

}  // namespace

Standin::Standin(Rules rules, const std::string& log_path)
    : rules_(std::move(rules)), models_(rules_.models.begin(), rules_.models.end()), served_(rules_.chat.size(), 0) {
  if (!log_path.empty()) log_.open(log_path, std::ios::app | std::ios::binary);
}

void Standin::install(httplib::Server& server) {
  server.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    res.set_content("model stand-in is running", "text/plain");
  });
  using Route = void (Standin::*)(const Json&, httplib::Response&);
  for (auto [path, route] : {std::pair<const char*, Route>{"/api/show", &Standin::show},
                             {"/api/pull", &Standin::pull},
                             {"/api/chat", &Standin::chat}}) {
    server.Post(path, [this, route](const httplib::Request& req, httplib::Response& res) {
      record(req);
      auto body = util::parse_json(req.body);
      if (!body || !body->is_object()) return send_error(res, 400, "invalid request body");
      (this->*route)(*body, res);
    });
  }
}

// One JSON line per request, written before it is answered.
void Standin::record(const httplib::Request& req) {
  if (!log_.is_open()) return;
  auto parsed = util::parse_json(req.body);
  Json entry = {{"method", req.method}, {"path", req.path}};
  entry["body"] = parsed ? *parsed : Json(req.body);
  std::lock_guard lock(log_mu_);
  entry["seq"] = ++seq_;
  log_ << util::dump(entry) << '\n';
  log_.flush();
}

bool Standin::has_model(const std::string& model) {
  std::lock_guard lock(mu_);
  return models_.contains(model);
}

void Standin::add_model(const std::string& model) {
  std::lock_guard lock(mu_);
  models_.insert(model);
}

const ChatReply& Standin::choose_reply(const ChatQuery& q) {
  std::lock_guard lock(mu_);
  for (size_t i = 0; i < rules_.chat.size(); ++i) {
    const auto& rule = rules_.chat[i];
    if (rule.times && served_[i] >= *rule.times) continue;
    if (!rule_matches(rule, q)) continue;
    ++served_[i];
    return rule.reply;
  }
  return rules_.fallback;
}

void Standin::show(const Json& body, httplib::Response& res) {
  std::string model = model_of(body);
  const ShowRule& rule = rules_.show_for(model);
  pause_ms(rule.delay_ms);
  if (rule.status) return send_error(res, *rule.status, fmt::format("status {} for '{}'", *rule.status, model));
  if (!has_model(model)) return send_error(res, 404, fmt::format("model '{}' not found", model));
  send_json(res, 200,
            Json{{"modelfile", ""},
                 {"parameters", ""},
                 {"template", "{{ .Prompt }}"},
                 {"details", {{"format", "gguf"}, {"family", "standin"}}},
                 {"model_info", Json::object()}});
}

void Standin::pull(const Json& body, httplib::Response& res) {
  std::string model = model_of(body);
  if (model.empty()) return send_error(res, 400, "model is required");
  const PullRule& rule = rules_.pull_for(model);
  if (rule.status) return send_error(res, *rule.status, fmt::format("pull {}: status {}", model, *rule.status));
  if (!wants_stream(body)) {
    pause_ms(rule.delay_ms);
    if (rule.error) return send_error(res, 500, *rule.error);
    add_model(model);
    return send_json(res, 200, Json{{"status", "success"}});
  }
  std::string digest = "sha256:" + util::sha256_hex(model);
  std::vector<std::string> lines = {util::dump(Json{{"status", "pulling manifest"}})};
  for (uint32_t k = 1; rule.progress && k <= rule.steps; ++k) {
    uint64_t completed = rule.total / rule.steps * k + (k == rule.steps ? rule.total % rule.steps : 0);
    lines.push_back(util::dump(Json{{"status", "pulling " + digest.substr(7, 12)},
                                    {"digest", digest},
                                    {"total", rule.total},
                                    {"completed", completed}}));
  }
  if (rule.error) {
    lines.push_back(util::dump(Json{{"error", *rule.error}}));
    return stream_lines(res, std::move(lines), rule.delay_ms, rule.cut_after, nullptr);
  }
  if (rule.stall_ms) return stream_lines(res, std::move(lines), rule.delay_ms, rule.cut_after, nullptr, rule.stall_ms);
  for (auto status : {"verifying sha256 digest", "writing manifest", "success"})
    lines.push_back(util::dump(Json{{"status", status}}));
  stream_lines(res, std::move(lines), rule.delay_ms, rule.cut_after, [this, model] { add_model(model); });
}

void Standin::chat(const Json& body, httplib::Response& res) {
  std::string model = model_of(body);
  if (model.empty()) return send_error(res, 400, "model is required");
  if (!has_model(model)) return send_error(res, 404, fmt::format("model \"{}\" not found, try pulling it first", model));
  const ChatReply& r = choose_reply(chat_query(body));
  pause_ms(r.delay_ms);
  if (r.status) {
    res.status = *r.status;
    res.set_content(r.body.value_or(util::dump(Json{{"error", r.error.value_or("scripted failure")}})), kJson);
    return;
  }
  if (r.stream.value_or(wants_stream(body)))
    chat_streamed(r, model, res);
  else
    chat_whole(r, model, res);
}

}  // namespace vantorel::standin
