/*
 * Reads keyed affiliation lists for an author byline. The author page's lines are laid out as
 * text, with a blank line where a line is set apart by size and distance, then parsed into keyed
 * entries, and single missing number keys are filled from that same text. The last entry may then
 * run on, and further keys may follow, from the next two pages. When the page lines hold no
 * entries, the whole page text is tried, then a list under an affiliations label on a later page.
 * Notes run into entries are cut last. unlabelled_list separately looks for an institution list on
 * the last pages.
 */
#include "native/byline/affiliations.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <span>

#include "native/furniture.h"
#include "native/byline/page_lines.h"
#include "native/text/text.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::byline::affiliations {
namespace {

using lines::Line;
using util::Regex;
using Entries = std::map<uint32_t, std::string>;

// An entry whose last word is one of these, compared in lower case, is taken as unfinished
// ("Department of").
constexpr std::string_view kConnectives[] = {"&", "and", "for", "the", "of", "de", "at", "in"};

// A page's lines, columns assigned; without page furniture when `clean`.
std::vector<Line> page_lines(const lines::PageRuns& p, bool clean) {
  std::vector<Line> out = column_lines(p.page, p.runs);
  // Furniture lines are dropped only when clean is set; continuation_text asks for raw lines and
  // filters them itself.
  if (clean) furniture::drop_furniture_lines(out);
  return out;
}

std::string joined(std::span<const Line> ls) {
  std::string out;
  for (const Line& l : ls) {
    if (!out.empty()) out += '\n';
    out += l.text;
  }
  return out;
}

bool starts_upper(std::string_view s) {
  if (s.empty()) return false;
  const char32_t c = util::first_char(s);
  // ASCII capitals, or uppercase code points from 192 up.
  return (c >= 'A' && c <= 'Z') || (c >= 192 && util::is_uppercase(c));
}

// A smaller line well below a taller one (or the reverse) begins a new block.
bool set_apart(const Line& before, const Line& l) {
  // Both lines must be in one column, more than 2.5 times the taller height apart, with heights
  // differing by more than 12% of the smaller. With heights 10 and 8, the gap must exceed 25 and
  // the difference 2 exceeds 0.96, so the lines are set apart.
  return before.column == l.column && l.y - before.y > 2.5f * std::max(before.h, l.h) &&
         std::fabs(l.h - before.h) > 0.12f * std::min(before.h, l.h);
}

std::string list_text(const std::vector<Line>& ls) {
  std::string out;
  for (size_t i = 0; i < ls.size(); ++i) {
    // A blank line between two lines marks the later one as set apart.
    if (i > 0) out += set_apart(ls[i - 1], ls[i]) ? "\n\n" : "\n";
    out += ls[i].text;
  }
  return out;
}

// The entry of the largest key may go on at the top of the next page.
bool may_continue(std::string_view entry) {
  auto ws = util::words(entry);
  // An entry of fewer than six words may always continue.
  if (ws.size() < 6) return true;
  std::string_view end = util::trim_end(entry);
  if (end.ends_with(',') || end.ends_with('-')) return true;
  return std::ranges::find(kConnectives, util::to_lower(ws.back())) != std::end(kConnectives);
}

// The texts of the pages after `page` that may continue its list, without furniture and running lines.
std::string continuation_text(const pages::Runs& runs, uint32_t page) {
  std::vector<uint32_t> numbers;
  std::vector<std::vector<Line>> following;
  // Pages up to four after `page` are gathered so that running lines can be recognised across
  // them, but only those up to two after add text below.
  for (const lines::PageRuns& p : runs)
    if (p.page > page && p.page <= page + 4) {
      numbers.push_back(p.page);
      following.push_back(page_lines(p, false));
    }
  const std::vector<std::string> running = text::running_lines(following);
  // The keys are views into running, which lives to the end of this function.
  const std::set<std::string_view> running_keys(running.begin(), running.end());
  std::string out;
  for (size_t i = 0; i < following.size(); ++i) {
    if (following[i].empty() || numbers[i] > page + 2) continue;
    std::string texts;
    for (const Line& l : following[i]) {
      if (furniture::is_page_furniture(l.text) || running_keys.contains(text::letter_key(l.text))) continue;
      if (!texts.empty()) texts += '\n';
      texts += l.text;
    }
    if (!out.empty()) out += '\n';
    out += texts;
  }
  return out;
}

// The entry holds the end of the page's last line: only then can the page break cut it.
bool reaches_page_end(std::string_view entry, std::string_view last_line) {
  std::string_view l = util::trim(last_line);
  while (!l.empty() && (l.back() == ';' || l.back() == ',')) l.remove_suffix(1);
  l = util::trim_end(l);
  return !l.empty() && !entry.empty() && (entry.ends_with(l) || l.ends_with(entry));
}

void continue_on_next_pages(KeyedList& list, const pages::Runs& runs, uint32_t page, std::string_view last_line) {
  // Takes the largest key; the caller passes only a non-empty list.
  const uint32_t k = list.entries.rbegin()->first;
  std::optional<authors::AffiliationSeed> seed;
  // The entry counts as open only when it looks unfinished and reaches the end of the page. Key 0
  // gets no seed.
  const bool open = k != 0 && may_continue(list.entries[k]) && reaches_page_end(list.entries[k], last_line);
  if (k != 0) seed = authors::AffiliationSeed{k, open, list.letters};
  KeyedList next = authors::parse_affiliation_entries_seeded(continuation_text(runs, page), seed);
  // Nothing is taken when the next pages' list is keyed by a different kind, letters against
  // numbers.
  if (next.letters != list.letters) return;
  // Text under the same key is appended only to an open entry or in a lettered list.
  if (auto it = next.entries.find(k); it != next.entries.end() && (open || list.letters)) {
    std::string_view more = util::trim(it->second);
    if (!more.empty()) list.entries[k] += fmt::format(" {}", more);
  }
  // New keys are copied only while they follow on without a gap: with k = 3, keys 4 and 5 are
  // taken and 7 is not when 6 is missing.
  for (uint32_t key = k + 1; next.entries.contains(key); ++key) list.entries[key] = next.entries[key];
}

KeyedList read_with_gaps(std::string_view text) {
  KeyedList list = authors::parse_affiliation_entries_seeded(text, std::nullopt);
  fill_gaps(list.entries, list.letters, text);
  return list;
}

// A note run into an entry ("... † present address ...").
void cut_notes(Entries& entries) {
  // A run of note symbols between spaces and followed by a lowercase letter cuts the entry there:
  // "Dept of X † present address Y" keeps "Dept of X".
  static const Regex note(R"(\s+[#*†‡§¶&]+\s+\p{Ll}.*$)");
  for (auto& [key, text] : entries)
    if (auto m = note.search(text)) text = std::string(util::trim_end(std::string_view(text).substr(0, m->start())));
}

// A line that is exactly the key, such as "3", followed by a line that starts with a capital and
// has at least three words; that next line becomes the entry.
std::optional<std::string> gap_set_apart(const std::vector<std::string_view>& ls, uint32_t k) {
  const std::string key = std::to_string(k);
  auto it = std::ranges::find(ls, std::string_view(key));
  if (it == ls.end() || it + 1 == ls.end()) return std::nullopt;
  std::string_view next = *(it + 1);
  if (!starts_upper(next) || util::word_count(next) < 3) return std::nullopt;
  return std::string(next);
}

std::optional<std::string> gap_above_next_key(const std::vector<std::string_view>& ls, uint32_t k, const Entries& list) {
  const std::string key = std::to_string(k + 1);
  // A line counts as opening key k + 1 when the key is followed by a space or a capital, so key 1
  // does not match "12 Department".
  auto it = std::ranges::find_if(ls, [&](std::string_view l) {
    if (!l.starts_with(key) || l.size() == key.size()) return false;
    std::string_view after = l.substr(key.size());
    return after.front() == ' ' || starts_upper(after);
  });
  // The key line must have a line above it to read.
  if (it == ls.end() || it == ls.begin()) return std::nullopt;
  std::string_view above = *(it - 1);
  if (!starts_upper(above) || util::word_count(above) < 3) return std::nullopt;
  while (!above.empty() && (above.back() == ';' || above.back() == ',' || above.back() == '.')) above.remove_suffix(1);
  // The line above is refused when its text, stripped of trailing ; , and ., already lies inside
  // some entry.
  if (std::ranges::any_of(list, [&](const auto& e) { return e.second.find(above) != std::string::npos; }))
    return std::nullopt;
  return std::string(above);
}

}  // namespace

void fill_gaps(Entries& list, bool letters, std::string_view text) {
  // Only number-keyed lists are filled.
  if (letters) return;
  std::vector<uint32_t> gaps;
  for (const auto& [key, entry] : list)
    if (!list.contains(key + 1) && list.contains(key + 2)) gaps.push_back(key + 1);
  if (gaps.empty()) return;
  std::vector<std::string_view> ls;
  for (std::string_view l : util::lines(text)) ls.push_back(util::trim(l));
  for (uint32_t k : gaps) {
    std::optional<std::string> found = gap_set_apart(ls, k);
    if (!found) found = gap_above_next_key(ls, k, list);
    if (found) list[k] = std::move(*found);
  }
}

KeyedList affiliation_list(const std::vector<Line>& page_lines, const pages::Runs& runs, uint32_t page,
                           std::string_view page_text) {
  KeyedList list = read_with_gaps(list_text(page_lines));
  if (!list.entries.empty()) {
    // The page's last line decides whether the last entry reaches the page end.
    continue_on_next_pages(list, runs, page, page_lines.back().text);
  } else {
    list = read_with_gaps(page_text);
    if (list.entries.empty()) list = labelled_list(runs, page);
  }
  cut_notes(list.entries);
  return list;
}

KeyedList labelled_list(const pages::Runs& runs, uint32_t base) {
  // Matches a line that is only a label such as "Affiliations:", "Author details" or
  // "Affiliation", in any case.
  static const Regex label(R"((?i)^\s*(?:author\s+)?(?:affiliations?|details)\s*:?\s*$)");
  // A short heading: a capitalised word and up to three lowercase words, with an optional colon,
  // such as "Conflict of interest:".
  static const Regex section_label(R"(^\s*\p{Lu}\p{Ll}+(?:\s+\p{Ll}+){0,3}\s*:?\s*$)");
  static const Regex list_entry(R"(^\s*(?:\d{1,2}|[a-z])\s?\p{Lu})");
  auto read_page = [&](const lines::PageRuns& p, bool first_pass) -> std::optional<KeyedList> {
    const std::vector<Line> ls = page_lines(p, true);
    auto at = std::ranges::find_if(ls, [&](const Line& l) { return label.test(l.text); });
    if (at == ls.end()) return std::nullopt;
    std::string text;
    if (first_pass) {
      // The first pass takes everything after the label plus the whole next page, when that page
      // has runs.
      text = joined(std::span(at + 1, ls.end()));
      if (const std::vector<pdf::TextRun>* next = pages::runs_on(runs, p.page + 1))
        text += "\n" + joined(page_lines({p.page + 1, next}, true));
    } else {
      std::vector<Line> kept;
      for (auto it = at + 1; it != ls.end(); ++it) {
        // Lines not below the label, such as those of another column higher up, are skipped.
        if (!(it->y > at->y)) continue;
        // A section heading ends the list unless the line after it opens like an entry ("1
        // Department").
        if (section_label.test(it->text) && (it + 1 == ls.end() || !list_entry.test((it + 1)->text))) break;
        kept.push_back(*it);
      }
      text = joined(kept);
    }
    KeyedList list = authors::parse_affiliation_entries_seeded(text, std::nullopt);
    if (diag::enabled("BYLINE_DEBUG"))
      diag::raw(fmt::format("  labelled list on p{}: {} entries from {}", p.page, list.entries.size(),
                            util::debug_quoted(util::first_chars(text, 160))));
    // Only a list of at least two entries starting at key 1 is accepted.
    if (list.entries.size() >= 2 && list.entries.begin()->first == 1) return list;
    return std::nullopt;
  };
  // Pass one tries the two pages after `base`, pass two every later page; pages go in runs order
  // and the first accepted list is returned.
  for (bool first_pass : {true, false})
    for (const lines::PageRuns& p : runs) {
      const bool in_pass = first_pass ? (p.page == base + 1 || p.page == base + 2) : p.page > base + 2;
      if (!in_pass) continue;
      if (auto list = read_page(p, first_pass)) return std::move(*list);
    }
  return {};
}

Entries unlabelled_list(const pages::Runs& runs, uint32_t base) {
  static const Regex first_entry(R"(^\s*1\s?\p{Lu})");
  static const Regex institution_terms(
      R"((?i)universi|hospital|department|institut|college|school|centre|center|clinic|faculty|division|laborator|foundation|academ|ministry|\binc\b|\bltd\b|research|programme|agency|council)");
  uint32_t highest = 0;
  // The highest page number is found so that only the last two pages are read.
  for (const lines::PageRuns& p : runs) highest = std::max(highest, p.page);
  auto accepted = [&](const KeyedList& l) {
    // Number keys only, at least two, first key 1 and last key equal to the count; as map keys are
    // distinct, this means exactly 1 to n.
    if (l.letters || l.entries.size() < 2 || l.entries.rbegin()->first != l.entries.size() ||
        l.entries.begin()->first != 1)
      return false;
    return std::ranges::all_of(l.entries, [&](const auto& e) { return institution_terms.test(e.second); });
  };
  for (const lines::PageRuns& p : runs) {
    // Pages at or before base + 2, and pages more than one before the highest, are skipped.
    if (p.page <= base + 2 || p.page + 1 < highest) continue;
    const std::vector<Line> ls = page_lines(p, true);
    for (auto it = ls.begin(); it != ls.end(); ++it) {
      // Each line opening with "1" and a capital is tried as the start of a list running to the
      // end of the page.
      if (!first_entry.test(it->text)) continue;
      KeyedList l = authors::parse_affiliation_entries_seeded(joined(std::span(it, ls.end())), std::nullopt);
      if (accepted(l)) return std::move(l.entries);
    }
  }
  return {};
}

}  // namespace vantorel::native::byline::affiliations
