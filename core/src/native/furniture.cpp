/*
 * Recognises and removes page furniture in extracted text. is_page_furniture judges one trimmed
 * line: it is furniture when it is empty, all digits other than a 19xx or 20xx year, has no letter
 * or digit, or matches a stamp pattern either in a short text or near its start. strip_page_stamps
 * cuts licence and preprint stamps run into longer text, and drop_furniture_lines applies the line
 * test to a page's lines.
 */
#include "native/furniture.h"

#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::furniture {
namespace {

using util::Regex;

const Regex& furniture_re() {
  // Built once, on the first call, and shared by every later call.
  static const Regex re(
      R"((?i)(medrxiv|biorxiv|arxiv|research\s*square|ssrn)\s+preprint|this version posted|copyright holder for this preprint|made available under a\s+cc-|available under a\s*cc-by|open access article under the cc|all rights reserved|author/funder|who has granted|is the author/funder|not (?:been )?certified by peer review|downloaded from|licence to display the preprint|license to display the preprint|^perpetuity\.?$|^\S+ et al\. [A-Z][^()]{2,60} \((?:19|20)\d{2}\) \d+:\S+|\bpage \d+ of \d+\s*$|^page \d+\s*/\s*\d+\s*$|^[A-Z][A-Za-z ]{2,30}\|\s*www\.[a-z0-9.-]+\s+\d{1,4}\b|\|\s*volume\s+\d+\s*\|\s*issue\s+\d+|^please cite this article (?:in press )?as:)");
  return re;
}

// A match this far into a long text is part of the text, not a stamp line.
constexpr size_t kShortText = 90;
constexpr size_t kEarlyMatch = 40;
// How far past a stamp's start its closing sentence is looked for; the window is cut back to a
// character boundary so a multi-byte character is never split.
constexpr size_t kStampWindow = 900;

bool all_ascii_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool has_letter_or_digit(std::string_view s) {
  bool found = false;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { found = found || util::is_alphanumeric(c); });
  return found;
}

// Drops the stamps that start with a licence sentence and end with the holder or version sentence.
std::string cut_stamps(std::string_view text, bool& changed) {
  static const Regex stamp_start(
      R"((?i)it is made available under a\b|all rights reserved\s*\.\s*no reuse allowed without permission)");
  static const Regex holder(R"((?i)the copyright holder for (?:this|the) preprint)");
  static const Regex version(R"((?i)this version posted[^.]{0,60}\.)");
  std::string out;
  std::string_view rest = text;
  while (true) {
    auto m = stamp_start.search(rest);
    if (!m) {
      out.append(rest);
      return out;
    }
    out.append(rest.substr(0, m->start()));
    std::string_view from = rest.substr(m->start());
    std::string_view window = from.substr(0, util::floor_char_boundary(from, kStampWindow));
    auto end = holder.search(window);
    // The holder sentence is preferred; the version sentence ends the stamp only when no holder
    // sentence lies in the window.
    if (!end) end = version.search(window);
    if (end) {
      changed = true;
      rest = from.substr(end->end());
    } else {
      // With no closing sentence the start match is kept as text, and the search resumes after it,
      // so the loop always advances.
      out.append(rest.substr(m->start(), m->end() - m->start()));
      rest = rest.substr(m->end());
    }
  }
}

}  // namespace

bool is_page_furniture(std::string_view text) {
  std::string_view t = util::trim(text);
  if (t.empty()) return true;
  if (all_ascii_digits(t)) {
    // "2021" is kept as a year; "12" or "123456" are page furniture.
    bool year = t.size() == 4 && (t.starts_with("19") || t.starts_with("20"));
    return !year;
  }
  if (!has_letter_or_digit(t)) return true;
  auto m = furniture_re().search(t);
  if (!m) return false;
  // A 200-byte text matching at byte 10 is furniture; matching at byte 100 it is not.
  return t.size() <= kShortText || m->start() <= kEarlyMatch;
}

std::string strip_page_stamps(std::string_view text) {
  static const Regex preprint_note(
      R"((?i)NOTE:\s*This preprint reports new research that has not been certified by peer review[^.]{0,120}\.)");
  static const Regex blank_run(R"([ \t]{2,})");
  static const Regex space_before_punct(R"( +([,.;:]))");
  bool changed = false;
  std::string out = cut_stamps(text, changed);
  if (preprint_note.test(out)) {
    out = preprint_note.replace_all(out, "");
    changed = true;
  }
  // Nothing was cut, so the text keeps its spacing untouched.
  if (!changed) return std::string(text);
  // Blank runs collapse first, then a space before punctuation goes: "word  ," becomes "word ,"
  // and then "word,".
  out = space_before_punct.replace_all(blank_run.replace_all(out, " "), "$1");
  return std::string(util::trim(out));
}

void drop_furniture_lines(std::vector<native::lines::Line>& lines) {
  std::erase_if(lines, [](const native::lines::Line& l) { return is_page_furniture(l.text); });
}

}  // namespace vantorel::furniture
