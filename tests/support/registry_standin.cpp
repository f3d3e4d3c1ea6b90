#include "registry_standin.h"

#include <algorithm>
#include <atomic>

#include "registries/timing.h"

namespace vantorel::test {
namespace {

using namespace std::chrono;

// A steady instant beyond every stamp an earlier test left in the process's clocks.
steady_clock::time_point fresh_steady() {
  static std::atomic<int> generation{0};
  return steady_clock::now() + hours(24 * 365) * (++generation);
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::vector<std::pair<std::string, std::string>> query_of(const std::string& target) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t q = target.find('?');
  if (q == std::string::npos) return out;
  std::string rest = target.substr(q + 1);
  size_t start = 0;
  while (start <= rest.size()) {
    size_t amp = rest.find('&', start);
    if (amp == std::string::npos) amp = rest.size();
    std::string pair = rest.substr(start, amp - start);
    size_t eq = pair.find('=');
    if (!pair.empty())
      out.emplace_back(httplib::detail::decode_url(pair.substr(0, eq), true),
                       eq == std::string::npos ? "" : httplib::detail::decode_url(pair.substr(eq + 1), true));
    start = amp + 1;
  }
  return out;
}

}  // namespace

FakeTiming::FakeTiming()
    : state_(std::make_shared<State>()),
      scope_([s = state_] {
        // 2030-01-01T00:00:00.5Z: a fraction of a second shows that readings are floored.
        s->wall = system_clock::time_point(seconds(1'893'456'000)) + milliseconds(500);
        s->steady = fresh_steady();
        return registry::Timing{[s] {
                                  std::lock_guard lock(s->mu);
                                  return s->wall;
                                },
                                [s] {
                                  std::lock_guard lock(s->mu);
                                  return s->steady;
                                },
                                [s](milliseconds wait) {
                                  std::lock_guard lock(s->mu);
                                  s->sleeps.push_back(wait);
                                  s->steady += wait;
                                }};
      }()) {}

std::vector<milliseconds> FakeTiming::sleeps() const {
  std::lock_guard lock(state_->mu);
  return state_->sleeps;
}

system_clock::time_point FakeTiming::wall() const {
  std::lock_guard lock(state_->mu);
  return state_->wall;
}

void FakeTiming::set_wall(system_clock::time_point t) {
  std::lock_guard lock(state_->mu);
  state_->wall = t;
}

uint64_t FakeTiming::wall_seconds() const {
  return static_cast<uint64_t>(floor<seconds>(wall().time_since_epoch()).count());
}

void FakeTiming::pass(milliseconds time) {
  std::lock_guard lock(state_->mu);
  state_->steady += time;
}

std::string Seen::param(const std::string& key) const {
  for (const auto& [k, v] : query)
    if (k == key) return v;
  return "";
}

bool Seen::has_param(const std::string& key) const {
  return std::ranges::any_of(query, [&](const auto& p) { return p.first == key; });
}

RegistryStandin::RegistryStandin() {
  server_.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
  server_.start();
  registry::Endpoints e{url("/openalex"), url("/s2"), url("/orcid"), url("/ror"), url("/crossref"), url("/eutils")};
  scope_ = std::make_unique<registry::EndpointsScope>(std::move(e));
}

RegistryStandin::~RegistryStandin() {
  {
    std::lock_guard lock(mu_);
    ending_ = true;
  }
  released_.notify_all();
}

void RegistryStandin::script(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard lock(mu_);
  scripts_[path] = {std::move(replies), 0};
}

std::vector<Seen> RegistryStandin::seen() const {
  std::lock_guard lock(mu_);
  return seen_;
}

std::vector<Seen> RegistryStandin::seen(const std::string& path_start) const {
  std::vector<Seen> out;
  for (auto& s : seen())
    if (s.path.starts_with(path_start)) out.push_back(std::move(s));
  return out;
}

void RegistryStandin::answer(const httplib::Request& req, httplib::Response& res) {
  Seen s{req.path, req.target, query_of(req.target), {}};
  for (const auto& [name, value] : req.headers) s.headers.emplace(lower(name), value);
  std::unique_lock lock(mu_);
  seen_.push_back(std::move(s));
  auto it = scripts_.find(req.path);
  if (it == scripts_.end())
    it = std::ranges::find_if(scripts_, [&](const auto& e) {
      return e.first.ends_with('*') && req.path.starts_with(e.first.substr(0, e.first.size() - 1));
    });
  if (it == scripts_.end() || it->second.first.empty()) {
    res.status = 404;
    return;
  }
  auto& [replies, next] = it->second;
  Reply r = replies[std::min(next, replies.size() - 1)];
  ++next;
  if (r.hang) {
    released_.wait(lock, [&] { return ending_; });
    return;
  }
  res.status = r.status;
  for (const auto& [name, value] : r.headers) res.set_header(name, value);
  res.set_content(r.body, "application/json");
}

}  // namespace vantorel::test
