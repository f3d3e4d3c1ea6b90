// Wraps PCRE2 8-bit patterns. The constructor compiles with fixed options and attempts JIT. Every
// match goes through match_at, which runs with a per-thread context carrying the limits and copies
// the output vector into a Match. search and full_match make one match-data block per call, and
// find_all reuses one across its loop. The replace functions build on search and find_all through
// expand_replacement.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "util/regex.h"

#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "util/diag.h"
#include "util/unicode.h"

namespace vantorel::util {
namespace {

// These bound each match: calls to PCRE2's internal match function, the backtracking nesting
// depth, and the largest JIT stack a thread may grow to.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;
constexpr size_t kJitStackMax = 4 * 1024 * 1024;

pcre2_code* code_of(void* p) { return static_cast<pcre2_code*>(p); }

// A pattern that backtracks past the limits on some text is a fault worth one note, not
// one per entry or page.
bool is_limit(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

// The atomic exchange lets only the first limit hit in the process, on any thread, write a line.
void note_limit(int rc) {
  static std::atomic<bool> noted{false};
  if (noted.exchange(true)) return;
  PCRE2_UCHAR buf[128];
  pcre2_get_error_message(rc, buf, sizeof buf);
  diag::line("regex", std::string(reinterpret_cast<char*>(buf)) + "; counted as no match");
}

// One match context and JIT stack per thread, so threads never share them.
struct ThreadMatchState {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;
  ThreadMatchState() {
    context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    // If the stack cannot be created, the context is left without one and JIT matching uses
    // PCRE2's default stack.
    stack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
    if (stack) pcre2_jit_stack_assign(context, nullptr, stack);
  }
  ~ThreadMatchState() {
    pcre2_match_context_free(context);
    if (stack) pcre2_jit_stack_free(stack);
  }
};

pcre2_match_context* thread_context() {
  // The state is built on a thread's first match and freed when that thread exits.
  thread_local ThreadMatchState state;
  return state.context;
}

struct MatchData {
  pcre2_match_data* data;
  explicit MatchData(pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(data); }
};

}  // namespace

std::string_view Match::str(std::string_view subject, size_t i) const {
  if (!has(i)) return {};
  return subject.substr(groups[i].first, groups[i].second - groups[i].first);
}

Regex::Regex(std::string_view pattern, uint32_t extra_options) {
  int err = 0;
  PCRE2_SIZE offset = 0;
  pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
  uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | extra_options;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &err,
                                   &offset, cc);
  pcre2_compile_context_free(cc);
  // code_ stays null, so ok() is false, search returns nothing, full_match returns false and
  // find_all returns an empty list.
  if (!code) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(err, buf, sizeof buf);
    error_ = std::string(reinterpret_cast<char*>(buf)) + " at offset " + std::to_string(offset);
    diag::line("regex", "pattern failed to compile: " + error_);
    return;
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is missing
  uint32_t count = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
  groups_ = count;
  code_ = code;
}

size_t Regex::group(std::string_view name) const {
  if (!code_) return Match::npos;
  const std::string key(name);
  // The name needs a NUL-terminated copy. A negative result is PCRE2's answer for an unknown name.
  int n = pcre2_substring_number_from_name(code_of(code_), reinterpret_cast<PCRE2_SPTR>(key.c_str()));
  return n > 0 ? static_cast<size_t>(n) : Match::npos;
}

Regex::~Regex() {
  if (code_) pcre2_code_free(code_of(code_));
}

Regex::Regex(Regex&& other) noexcept
    : code_(std::exchange(other.code_, nullptr)), groups_(other.groups_), error_(std::move(other.error_)) {}

Regex& Regex::operator=(Regex&& other) noexcept {
  if (this != &other) {
    if (code_) pcre2_code_free(code_of(code_));
    code_ = std::exchange(other.code_, nullptr);
    groups_ = other.groups_;
    error_ = std::move(other.error_);
  }
  return *this;
}

std::optional<Match> Regex::match_at(std::string_view subject, size_t start, uint32_t options, void* data) const {
  auto* md = static_cast<pcre2_match_data*>(data);
  int rc = pcre2_match(code_of(code_), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, options,
                       md, thread_context());
  if (is_limit(rc)) note_limit(rc);
  // PCRE2 returns one more than the highest pair it set. Pairs past that, and unset pairs below
  // it, stay {npos, npos}. With (a)|(b) on "b", rc is 3 and group 1 stays unset.
  if (rc < 0) return std::nullopt;  // no match, bad UTF-8, or a limit: all count as no match
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  Match m;
  m.groups.resize(groups_ + 1, {Match::npos, Match::npos});
  size_t pairs = std::min<size_t>(static_cast<size_t>(rc), groups_ + 1);
  for (size_t i = 0; i < pairs; ++i) {
    if (ov[2 * i] == PCRE2_UNSET) continue;
    m.groups[i] = {ov[2 * i], ov[2 * i + 1]};
  }
  return m;
}

std::optional<Match> Regex::search(std::string_view subject, size_t start) const {
  // A start equal to the size is allowed, so an empty match at the very end can still be found.
  if (!code_ || start > subject.size()) return std::nullopt;
  MatchData md(code_of(code_));
  return match_at(subject, start, 0, md.data);
}

bool Regex::full_match(std::string_view subject) const {
  if (!code_) return false;
  MatchData md(code_of(code_));
  auto m = match_at(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, md.data);
  return m.has_value();
}

std::vector<Match> Regex::find_all(std::string_view subject) const {
  std::vector<Match> out;
  // UTF-8 is checked once here. Each later position is a match end or a character boundary, so the
  // calls in the loop skip the check. Invalid text gives no matches.
  if (!code_ || !is_valid_utf8(subject)) return out;
  MatchData md(code_of(code_));
  size_t pos = 0;
  size_t last_end = Match::npos;
  while (pos <= subject.size()) {
    auto m = match_at(subject, pos, PCRE2_NO_UTF_CHECK, md.data);
    if (!m) break;
    // Example with a* on "ab": the match "a" ends at 1, the empty match at 1 is skipped, and the
    // empty match at 2 is kept. pos then goes past the end and the loop stops.
    if (m->start() == m->end() && m->start() == last_end) {
      // An empty match right after the previous match is skipped: advance one character.
      if (m->start() >= subject.size()) break;
      pos = m->start() + utf8_char_len(subject, m->start());
      continue;
    }
    last_end = m->end();
    if (m->start() == m->end()) {
      // After an empty match the search resumes one character on, or past the end when it is
      // already there, so the loop always advances.
      pos = m->end() < subject.size() ? m->end() + utf8_char_len(subject, m->end()) : subject.size() + 1;
    } else {
      pos = m->end();
    }
    out.push_back(std::move(*m));
  }
  return out;
}

void expand_replacement(std::string& out, std::string_view subject, const Match& m, std::string_view rep) {
  for (size_t i = 0; i < rep.size(); ++i) {
    char c = rep[i];
    // A lone trailing "$" is copied as it is.
    if (c != '$' || i + 1 >= rep.size()) {
      out.push_back(c);
      continue;
    }
    char n = rep[i + 1];
    if (n == '$') {
      out.push_back('$');
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool braced = n == '{';
    if (braced) ++j;
    size_t k = j;
    while (k < rep.size() && rep[k] >= '0' && rep[k] <= '9') ++k;
    // A "$" not followed by digits, or "${" without a closing brace, is copied literally. The
    // characters after it are then handled on their own.
    if (k == j || (braced && (k >= rep.size() || rep[k] != '}'))) {
      out.push_back(c);
      continue;
    }
    size_t group = 0;
    // Digits stop adding once the number reaches 1000, though all of them are consumed. "$12345"
    // reads group 1234, which Match::str gives as empty when the pattern has no such group.
    for (size_t d = j; d < k && group < 1000; ++d) group = group * 10 + static_cast<size_t>(rep[d] - '0');
    out.append(m.str(subject, group));
    // This leaves i on the last character consumed, and the loop's increment moves past it.
    i = braced ? k : k - 1;
  }
}

std::string Regex::replace_first(std::string_view subject, std::string_view replacement) const {
  auto m = search(subject);
  if (!m) return std::string(subject);
  std::string out(subject.substr(0, m->start()));
  expand_replacement(out, subject, *m, replacement);
  out.append(subject.substr(m->end()));
  return out;
}

std::string Regex::replace_all(std::string_view subject, std::string_view replacement) const {
  auto matches = find_all(subject);
  if (matches.empty()) return std::string(subject);
  std::string out;
  out.reserve(subject.size());
  size_t at = 0;
  for (const auto& m : matches) {
    out.append(subject.substr(at, m.start() - at));
    expand_replacement(out, subject, m, replacement);
    at = m.end();
  }
  out.append(subject.substr(at));
  return out;
}

std::string regex_escape(std::string_view literal) {
  std::string out;
  out.reserve(literal.size() * 2);
  // Bytes of 0x80 and above, which are parts of multibyte UTF-8 characters, are copied unescaped.
  // PCRE2 reads a backslash before any ASCII non-alphanumeric as that literal character, so "a.b"
  // becomes "a\.b".
  for (unsigned char c : literal) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c < 0x80 && !alnum) out.push_back('\\');
    out.push_back(static_cast<char>(c));
  }
  return out;
}

}  // namespace vantorel::util
