#pragma once
// PCRE2 with Unicode classes. Every pattern is compiled with UTF | UCP |
// DOLLAR_ENDONLY (a bare `$` is the end of the text), LF newlines and JIT.
// A match or depth limit counts as no match. Compile once:
//   static const util::Regex re(R"(\d+)");
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::util {

struct Match {
  static constexpr size_t npos = static_cast<size_t>(-1);
  // groups[0] is the whole match; a group that did not take part is {npos, npos}.
  std::vector<std::pair<size_t, size_t>> groups;

  size_t start() const { return groups[0].first; }
  size_t end() const { return groups[0].second; }
  bool has(size_t i) const { return i < groups.size() && groups[i].first != npos; }
  // The text of group i, empty when it did not take part.
  std::string_view str(std::string_view subject, size_t i = 0) const;
};

class Regex {
 public:
  // Extra PCRE2 options (PCRE2_CASELESS, PCRE2_MULTILINE, ...) may be added.
  explicit Regex(std::string_view pattern, uint32_t extra_options = 0);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;
  Regex(Regex&& other) noexcept;
  Regex& operator=(Regex&& other) noexcept;

  bool ok() const { return code_ != nullptr; }
  const std::string& error() const { return error_; }
  size_t group_count() const { return groups_; }
  // The number of the group named `name` ((?P<name>…) or (?<name>…)); Match::npos when the
  // pattern has no such group, so Match::has is false for it.
  size_t group(std::string_view name) const;

  std::optional<Match> search(std::string_view subject, size_t start = 0) const;
  bool test(std::string_view subject) const { return search(subject).has_value(); }
  // Whole-text match: the pattern must cover the subject from start to end.
  bool full_match(std::string_view subject) const;
  // Non-overlapping matches from left to right; an empty match advances one character.
  std::vector<Match> find_all(std::string_view subject) const;
  // "$1" or "${1}" inserts a group (empty when unset); "$$" is a dollar sign.
  std::string replace_first(std::string_view subject, std::string_view replacement) const;
  std::string replace_all(std::string_view subject, std::string_view replacement) const;

 private:
  std::optional<Match> match_at(std::string_view subject, size_t start, uint32_t options, void* data) const;

  void* code_ = nullptr;  // pcre2_code_8*
  size_t groups_ = 0;
  std::string error_;
};

// Escapes every character of a literal text so it can be put into a pattern.
std::string regex_escape(std::string_view literal);

// Expands "$n", "${n}" and "$$" of a replacement against one match.
void expand_replacement(std::string& out, std::string_view subject, const Match& m, std::string_view replacement);

}  // namespace vantorel::util
