/*
 * Finds author bylines that are laid out in some other way than a run of marked names.
 * layout_byline gathers the lines of a page and of the next page, then tries five readers in a
 * fixed order and returns the first byline any of them gives. The five readers are: institution
 * lines with a parenthesised name, name/e-mail/key rows, "Author n:" rows, names followed by a
 * parenthesised institution, and a grid of names with institution lines below them. Each reader
 * collects NamePair values and passes them to assemble. side_by_side, ordinal_byline,
 * signature_block and cover_byline are separate entry points that read a single page or a cover
 * sheet in their own ways.
 */
#include "native/byline/layouts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "authors/affiliation_parser.h"
#include "authors/author_llm.h"
#include "authors/authors.h"
#include "authors/em_cover.h"
#include "native/byline/block.h"
#include "native/byline/mod.h"
#include "native/byline/pieces.h"
#include "pdf/soft_hyphen.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::byline::layouts {
namespace {

using lines::Line;
using util::Regex;

// layout_byline skips lines whose y is below this value, treating them as a banner band.
constexpr float kBannerTop = 0.05f;
// name_with_parenthesis collects its "top names" only from lines with y at or below this share.
constexpr float kTopShare = 0.4f;
// examine looks at no more than this many lines below a grid name.
constexpr size_t kGridLookahead = 4;

// Lower-case words that grid_name accepts inside a name, but never as its first or last word, as
// in "Anna van Berg".
constexpr std::string_view kNameParticles[] = {"de", "da",  "do", "dos", "das", "del", "della", "di", "du", "van", "von",
                                               "der", "den", "ter", "la", "le",  "bin", "ibn",   "al", "el", "y",   "e"};

// An institution text that is no e-mail address.
bool institution_like(std::string_view s) { return block::is_institution(s); }

// add_institution_line and examine treat two or more commas as a sign of an institution line.
size_t commas(std::string_view s) { return static_cast<size_t>(std::ranges::count(s, ',')); }

// Accepts A-Z, or a code point from 192 up that util reports as upper case. Digits, lower-case
// ASCII and the empty string all fail.
bool uppercase_initial(std::string_view w) {
  if (w.empty()) return false;
  const char32_t c = util::first_char(w);
  return (c >= 'A' && c <= 'Z') || (c >= 192 && util::is_uppercase(c));
}

// Texts [first, last] joined with single spaces.
std::string joined_span(const std::vector<std::string>& texts, size_t first, size_t last) {
  // Requires first <= last < texts.size(); the span holds last - first + 1 texts.
  return join(std::span(texts).subspan(first, last - first + 1), " ");
}

// Only the first match is removed; later matches stay in the text.
std::string remove_first(const Regex& re, std::string_view s) { return re.replace_first(s, ""); }

// A parenthesised name and credential below the institution line it belongs to.
std::vector<std::string> merged_texts(const std::vector<std::string>& texts) {
  // Matches a line that ends in "(4-60 characters without parentheses, credential)", where the
  // credential is 2-12 letters or dots, as in "(Ann Lee, MD)".
  static const Regex paren_credential(R"(\([^()]{4,60},\s*[A-Za-z.]{2,12}\s*\)\s*$)");
  auto has = [](std::string_view s, char c) { return s.find(c) != std::string_view::npos; };
  std::vector<std::string> out;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& t = texts[i];
    // A line with an unclosed "(" is joined to the next line when that line has a ")" but no "(".
    // Incrementing i keeps the second line from being emitted again.
    if (has(t, '(') && !has(t, ')') && i + 1 < texts.size() && has(texts[i + 1], ')') && !has(texts[i + 1], '(')) {
      out.push_back(fmt::format("{} {}", t, texts[++i]));
      continue;
    }
    if (!paren_credential.test(t)) {
      out.push_back(t);
      continue;
    }
    // Grows the span upward from the credential line to at most three lines. It stops as soon as
    // the joined span reads as an institution, at the first line, or when the line above is empty
    // or holds a parenthesis.
    size_t first = i;
    while (i - first + 1 < 3) {
      if (institution_like(joined_span(texts, first, i))) break;
      if (first == 0) break;
      const std::string& before = texts[first - 1];
      if (before.empty() || has(before, '(') || has(before, ')')) break;
      --first;
    }
    out.push_back(joined_span(texts, first, i));
  }
  return out;
}

// Group 1 is an institution text of at least 12 characters, matched lazily. An optional title
// follows, then group 2, a name of 2-4 capitalised words, then group 3, a 2-12 character
// credential. Groups 2 and 3 sit inside the closing parentheses.
const Regex& institution_name() {
  static const Regex re(
      R"(^(.{12,}?)\s*\(\s*(?:(?i:Professor|Prof\.?|Dr\.?|Mr\.?|Mrs\.?|Ms\.?)\s+)?([A-Z][A-Za-z'’\-]+(?:\s+[A-Z][A-Za-z'’.\-]*){1,3}),\s*([A-Za-z.]{2,12})\s*\)\s*$)");
  return re;
}

const Regex& title_prefix() {
  static const Regex re(R"(^\s*(?:Mr|Mrs|Ms|Dr|Prof|Professor)\.?\s+)");
  return re;
}

// Stage 1: "Department of X, University Y (Dr Ann Lee, MD)".
std::optional<parsed::Byline> institution_with_name(const std::vector<std::string>& merged) {
  // A merged text counts only when group 1 reads as an institution and group 3 is a credential
  // word; trailing commas are trimmed from the institution.
  std::vector<NamePair> pairs;
  for (const std::string& t : merged) {
    auto m = institution_name().search(t);
    if (!m || !institution_like(m->str(t, 1)) || !block::is_credential_word(m->str(t, 3))) continue;
    std::string_view inst = util::trim(m->str(t, 1));
    while (inst.ends_with(',')) inst.remove_suffix(1);
    pairs.push_back({std::string(util::trim(m->str(t, 2))), {std::string(inst)}});
  }
  // A single match is not enough; at least two such lines make the layout.
  if (pairs.size() < 2) return std::nullopt;
  return assemble(std::move(pairs));
}

// Stage 2: "Ann Lee ann@uni.no Department of X 1,2" rows over a keyed list.
std::optional<parsed::Byline> name_email_keys(const std::vector<Line>& ls, const std::vector<std::string>& texts) {
  // Group 1 is a name of 2-5 capitalised words, followed by a token containing "@", then free
  // text. Group 3 is an optional comma list of 1-2 digit keys at the end.
  static const Regex row(
      R"(^\s*((?:[\p{Lu}][\p{L}'’.\-]*\s+){1,4}[\p{Lu}][\p{L}'’\-]+)\s+\S+@\S+\s+(.*?)\s*((?:\d{1,2}(?:,\s*\d{1,2})*)?)\s*$)");
  // All lines, joined by newlines, are parsed once as the keyed affiliation list that every row's
  // keys are resolved against.
  std::string all;
  for (const Line& l : ls) {
    if (!all.empty()) all += '\n';
    all += l.text;
  }
  const auto list = authors::parse_affiliation_entries_seeded(all, std::nullopt).entries;
  std::vector<NamePair> pairs;
  for (const std::string& t : texts) {
    auto m = row.search(t);
    if (!m) continue;
    auto name = authors::clean_byline_piece(m->str(t, 1));
    if (!name) continue;
    // Pieces that don't parse as numbers are skipped, so a row without keys passes an empty key
    // vector to recover_affiliations.
    std::vector<uint32_t> keys;
    for (std::string_view piece : split_any(m->str(t, 3), ","))
      if (auto k = util::parse_u32(util::trim(piece))) keys.push_back(*k);
    pairs.push_back({std::move(*name), authors::recover_affiliations(keys, list)});
  }
  // At least three rows are needed.
  if (pairs.size() < 3) return std::nullopt;
  parsed::Byline b = assemble(std::move(pairs));
  // List entries that no author received are appended after the recovered ones, so the byline
  // carries the whole list.
  for (const auto& [key, text] : list)
    if (std::ranges::find(b.affiliations, text) == b.affiliations.end()) b.affiliations.push_back(text);
  return b;
}

// Stage 3: "Author 1: Ann Lee, University X".
std::optional<parsed::Byline> author_rows(const std::vector<std::string>& texts) {
  // Case-insensitive "Author 1:", "Authors 02)" and similar forms. The number in group 1 is
  // matched but not used; rows keep their page order.
  static const Regex row(R"((?i)^\s*authors?\s*0?(\d{1,2})\s*[:.)]\s*(.+)$)");
  std::vector<NamePair> pairs;
  for (const std::string& t : texts) {
    auto m = row.search(t);
    if (!m) continue;
    // The first comma piece is the name. Later pieces are kept only when they read as
    // institutions, so credentials and similar pieces between them are dropped.
    std::vector<std::string_view> pieces = split_any(m->str(t, 2), ",");
    auto name = authors::clean_byline_piece(util::trim(pieces[0]));
    if (!name) continue;
    std::vector<std::string> insts;
    for (size_t i = 1; i < pieces.size(); ++i)
      if (std::string_view p = util::trim(pieces[i]); institution_like(p)) insts.emplace_back(p);
    pairs.push_back({std::move(*name), std::move(insts)});
  }
  // At least two rows are needed.
  if (pairs.size() < 2) return std::nullopt;
  return assemble(std::move(pairs));
}

// Stage 4: "Ann Lee (University of X)".
std::optional<parsed::Byline> name_with_parenthesis(const std::vector<Line>& ls, const std::vector<std::string>& texts) {
  // A name of 2-5 capitalised words, an optional "*", then a parenthesis of 4-400 characters with
  // no nested parentheses.
  static const Regex name_paren(R"(((?:[\p{Lu}][\p{L}'’.\-]*\s+){1,4}[\p{Lu}][\p{L}'’\-]+)\*?\s*\(([^()]{4,400})\))");
  std::vector<std::string> top_texts;
  // ls and texts are index-aligned because layout_byline builds texts from ls in the same order.
  for (size_t i = 0; i < ls.size(); ++i)
    if (ls[i].y <= kTopShare) top_texts.push_back(texts[i]);
  const std::string top = join(top_texts, " ");
  const std::string whole = join(texts, " ");
  std::vector<std::string> top_names;
  // A name found in the top share lets its parenthesis count even without a comma.
  for (const util::Match& m : name_paren.find_all(top)) top_names.emplace_back(util::trim(m.str(top, 1)));
  std::vector<NamePair> pairs;
  size_t with_institution = 0;
  for (const util::Match& m : name_paren.find_all(whole)) {
    const std::string_view head = util::trim(m.str(whole, 1));
    const std::string_view inside = m.str(whole, 2);
    // A parenthesis counts when it reads as an institution, or when it has at most six words and
    // either holds a comma or follows a top-share name.
    const bool counts = institution_like(inside) ||
                        (util::word_count(inside) <= 6 &&
                         (inside.find(',') != std::string_view::npos || std::ranges::count(top_names, head) > 0));
    if (!counts) continue;
    // Strips a leading title and anything up to the last ':', ';' or ','. Only the last four words
    // are kept, so extra capitalised words that the regex swept into the name are dropped.
    std::string rest = remove_first(title_prefix(), head);
    if (size_t cut = rest.find_last_of(":;,"); cut != std::string::npos) rest.erase(0, cut + 1);
    auto ws = util::words(rest);
    std::vector<std::string> last(ws.end() - static_cast<std::ptrdiff_t>(std::min<size_t>(ws.size(), 4)), ws.end());
    auto name = authors::clean_byline_piece(join(last, " "));
    if (!name) continue;
    const std::string inst(util::trim(inside));
    with_institution += institution_like(inst) ? 1 : 0;
    pairs.push_back({std::move(*name), {inst}});
  }
  // At least three pairs are needed, and at least half must carry an institution-like parenthesis.
  // For example, 5 pairs need 3 (2*3 >= 5).
  if (pairs.size() < 3 || 2 * with_institution < pairs.size()) return std::nullopt;
  return assemble(std::move(pairs));
}

// The cleaned candidate name, and whether an e-mail in parentheses ended its line.
struct GridName {
  std::string name;
  bool email_end = false;
};

// Accepts a grid name line with 2-6 words once a trailing "(e-mail)" and a leading title are
// removed. It must contain no topic or function words, none of "(,):@" and no digits. Every word
// must be capitalised except particles between the first and last word. It must not read as an
// institution or as non-byline text, and it must clean as a byline piece.
std::optional<GridName> grid_name(std::string_view text) {
  static const Regex email_in_parens(R"(\s*\(\s*[^()\s]?\s*[\w.+\-]+@[\w.\-]+\.\w+\s*\)\s*$)");
  static const Regex topic_words(
      R"((?i)\b(?:introduction|background|methods?|results?|discussion|conclusions?|abstract|review|analysis|study|trial|risk|effects?|outcomes?|patients?|treatment|disease|clinical|systematic|randomi[sz]ed|associated|among|after|with|and|of|the|in|for)\b)");
  const bool email = email_in_parens.test(text);
  std::string c(util::trim(remove_first(email_in_parens, text)));
  c = std::string(util::trim(remove_first(title_prefix(), c)));
  auto ws = util::words(c);
  if (ws.size() < 2 || ws.size() > 6 || topic_words.test(c) || c.find_first_of("(,):@") != std::string::npos)
    return std::nullopt;
  for (size_t i = 0; i < ws.size(); ++i) {
    if (ws[i].find_first_of("0123456789") != std::string_view::npos) return std::nullopt;
    const bool inner_particle =
        i > 0 && i + 1 < ws.size() && std::ranges::find(kNameParticles, ws[i]) != std::end(kNameParticles);
    if (!uppercase_initial(ws[i]) && !inner_particle) return std::nullopt;
  }
  if (institution_like(c) || block::not_byline(c) || !authors::clean_byline_piece(c)) return std::nullopt;
  return GridName{c, email};
}

// insts collects the institution texts below the name. evidence records whether an institution
// line or an e-mail confirmed this as an author block; it starts true when the name line ended in
// an e-mail.
struct GridBlock {
  std::string name;
  std::vector<std::string> insts;
  bool evidence = false;
};

// Leading spaces, full stops and digits, trailing full stops and commas.
std::string_view institution_text(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '.' || (s.front() >= '0' && s.front() <= '9'))) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '.' || s.back() == ',')) s.remove_suffix(1);
  return s;
}

// The test uses the raw line, but the stored text is trimmed, so "1. University of X," is stored
// as "University of X". An institution line already present only sets evidence. Any other line
// extends the last institution with a space, or is dropped when there is none.
void add_institution_line(GridBlock& b, std::string_view line) {
  const std::string_view text = institution_text(line);
  if (institution_like(line) || commas(line) >= 2) {
    if (std::ranges::find(b.insts, text) == b.insts.end()) b.insts.emplace_back(text);
    b.evidence = true;
  } else if (!b.insts.empty()) {
    b.insts.back() += fmt::format(" {}", text);
  }
}

// The lines below a grid name up to the next name or label; returns where the examination stopped.
size_t examine(GridBlock& b, const std::vector<std::string>& texts, size_t name_line) {
  // label_colon matches a capitalised label of up to three words before a colon. field_label
  // exempts contact fields such as e-mail, phone or ORCID, so those don't end the block.
  static const Regex label_colon(R"(^\s*\p{Lu}[\p{L}\-]*(?:\s+[\p{L}\-]+){0,2}\s*:(?:\s|$))");
  static const Regex field_label(R"((?i)^\s*(?:orcid|e-?mail|tel(?:ephone)?|phone|fax|twitter|web(?:site)?)\b)");
  static const Regex email_field(R"((?i)^\s*e-?mail\s*:|@)");
  size_t j = name_line + 1;
  // The scan ends after kGridLookahead lines, at a label, or at the next grid name once evidence
  // exists. A name-like line seen before any evidence is passed over.
  for (; j < texts.size() && j <= name_line + kGridLookahead; ++j) {
    const std::string& t = texts[j];
    if (label_colon.test(t) && !field_label.test(t)) return j;
    if (grid_name(t)) {
      if (b.evidence) return j;
      continue;
    }
    // Notes, ORCID lines, links, preprint-server mentions and e-mail lines are skipped; only an
    // e-mail counts as evidence.
    const bool email = email_field.test(t);
    if (t.starts_with("NOTE:") || t.find("ORCID") != std::string::npos || t.find("http") != std::string::npos ||
        t.find("medRxiv") != std::string::npos || t.find("bioRxiv") != std::string::npos || email) {
      b.evidence = b.evidence || email;
      continue;
    }
    const size_t words = util::word_count(t);
    bool inst = institution_like(t);
    // A comma-rich line of at most 12 words is an institution unless it has fewer than four words
    // and cleans to a name of two or more words.
    if (!inst && commas(t) >= 2 && words <= 12) {
      auto piece = authors::clean_byline_piece(t);
      inst = !(piece && util::word_count(*piece) >= 2 && words < 4);
    }
    // A short line of at most four words continues the previous institution when that one doesn't
    // end with a full stop.
    if (!inst) inst = !b.insts.empty() && !b.insts.back().ends_with('.') && words <= 4;
    if (inst) add_institution_line(b, t);
  }
  // Returns the first line that was not examined; grid resumes its scan there.
  return j;
}

// Stage 5: names one per line with their institutions below.
std::optional<parsed::Byline> grid(const std::vector<std::string>& texts) {
  // A name without evidence advances only one line, so the lines below it can still be tried as
  // names. A confirmed block resumes the scan where examine stopped.
  std::vector<GridBlock> blocks;
  size_t i = 0;
  while (i < texts.size()) {
    auto name = grid_name(texts[i]);
    if (!name) {
      ++i;
      continue;
    }
    GridBlock b{name->name, {}, name->email_end};
    const size_t stop = examine(b, texts, i);
    if (!b.evidence) {
      ++i;
      continue;
    }
    // A name already collected, compared ASCII case-insensitively, is dropped; the first block
    // with that name wins.
    if (std::ranges::none_of(blocks, [&](const GridBlock& o) { return util::equal_ascii_ci(o.name, b.name); }))
      blocks.push_back(std::move(b));
    i = stop;
  }
  const size_t with = static_cast<size_t>(std::ranges::count_if(blocks, [](const GridBlock& b) { return !b.insts.empty(); }));
  // Two blocks need institutions for both. Three or more need institutions for at least half, so 3
  // blocks with 2 institutions pass (4 >= 3). Fewer than two blocks fail.
  const bool ok = blocks.size() == 2 ? with == 2 : blocks.size() >= 3 && 2 * with >= blocks.size();
  if (!ok) return std::nullopt;
  std::vector<NamePair> pairs;
  for (GridBlock& b : blocks) pairs.push_back({std::move(b.name), std::move(b.insts)});
  return assemble(std::move(pairs));
}


// The pieces of a line from the runs on it, split where the gap to the previous run exceeds 0.05.
std::vector<std::string> line_pieces(const Line& l, const std::vector<pdf::TextRun>& runs) {
  // A run belongs to the line when its top is within 0.004 of the line's y and it lies inside the
  // line's x-span with 0.01 of slack.
  std::vector<const pdf::TextRun*> on;
  for (const pdf::TextRun& r : runs)
    if (std::fabs(r.t - l.y) < 0.004f && r.l >= l.x0 - 0.01f && r.l + r.w <= l.x1 + 0.01f) on.push_back(&r);
  // A stable sort keeps page order for runs that share a left edge.
  std::ranges::stable_sort(on, {}, [](const pdf::TextRun* r) { return r->l; });
  // raw starts with one empty piece to take the first run. A new piece opens when a run starts
  // more than 0.05 past the previous run's right edge.
  std::vector<std::string> raw(1);
  for (size_t i = 0; i < on.size(); ++i) {
    if (i > 0 && on[i]->l > on[i - 1]->l + on[i - 1]->w + 0.05f) raw.emplace_back();
    raw.back() += on[i]->text + " ";
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string piece = soft_hyphen::heal_joined(util::trim(raw[i]));
    // A trailing empty piece is dropped, so a line with no runs gives an empty result rather than
    // one empty piece.
    if (i + 1 < raw.size() || !util::trim(piece).empty()) out.push_back(std::move(piece));
  }
  return out;
}

// Needs 4-12 words, all capitalised, with no commas, colons, semicolons, "@" or digits.
bool side_by_side_names_line(std::string_view text) {
  const auto ws = util::words(text);
  return ws.size() >= 4 && ws.size() <= 12 && text.find_first_of(",:;@0123456789") == std::string_view::npos &&
         std::ranges::all_of(ws, uppercase_initial);
}

// Exactly one parsed name, written in at most four words.
bool one_short_name(std::string_view piece) {
  return authors::parse_byline_names(piece).size() == 1 && util::word_count(piece) <= 4;
}

}  // namespace

// Lines from page come first, then lines from next. texts stays index-aligned with ls, which
// name_email_keys and name_with_parenthesis rely on.
std::optional<parsed::Byline> layout_byline(const std::vector<Line>& page, const std::vector<Line>& next) {
  std::vector<Line> ls;
  for (const auto* part : {&page, &next})
    for (const Line& l : *part)
      if (!(l.y < kBannerTop)) ls.push_back(l);
  std::vector<std::string> texts;
  for (const Line& l : ls) texts.emplace_back(util::trim(l.text));
  // Only stage 1 reads the merged texts; the later stages read the unmerged texts.
  const std::vector<std::string> merged = merged_texts(texts);
  if (diag::enabled("BYLINE_DEBUG"))
    for (const std::string& t : merged)
      if (t.find('(') != std::string::npos)
        diag::raw(fmt::format("     layout inst-name candidate: {} → {}", util::debug_quoted(util::first_chars(t, 90)),
                              institution_name().test(t)));
  // The stage order decides which reading wins when several would match.
  if (auto b = institution_with_name(merged)) return b;
  if (auto b = name_email_keys(ls, texts)) return b;
  if (auto b = author_rows(texts)) return b;
  if (auto b = name_with_parenthesis(ls, texts)) return b;
  return grid(texts);
}

// Checks each line in the upper 55% of the page that looks like a row of names. Within the next
// six lines it looks for a row holding two or more "@", and that count sets the number of columns
// n. The names line must split into exactly n short names. Lines in between that split into
// exactly n pieces feed the columns; other lines are ignored. The function returns at the first
// candidate that passes.
std::optional<parsed::Byline> side_by_side(const std::vector<Line>& page, const std::vector<pdf::TextRun>& runs) {
  for (size_t i = 0; i < page.size(); ++i) {
    const Line& l = page[i];
    if (!(l.y < 0.55f) || !side_by_side_names_line(l.text)) continue;
    size_t row = i + 1;
    while (row < page.size() && row <= i + 6 && std::ranges::count(page[row].text, '@') < 2) ++row;
    // With no e-mail row within six lines, the next names line is tried.
    if (row >= page.size() || row > i + 6) continue;
    const size_t n = static_cast<size_t>(std::ranges::count(page[row].text, '@'));
    const std::vector<std::string> names = line_pieces(l, runs);
    if (names.size() != n || !std::ranges::all_of(names, one_short_name)) continue;
    std::vector<std::vector<std::string>> below(n);
    for (size_t k = i + 1; k < row; ++k) {
      std::vector<std::string> pieces = line_pieces(page[k], runs);
      if (pieces.size() != n) continue;
      for (size_t c = 0; c < n; ++c) below[c].push_back(std::move(pieces[c]));
    }
    if (diag::enabled("BYLINE_DEBUG"))
      diag::raw(fmt::format("  p{}: side-by-side blocks: {}\n", l.page, util::debug_list(names)));
    std::vector<NamePair> pairs;
    for (size_t c = 0; c < n; ++c) {
      std::vector<std::string> insts;
      // A column's pieces become one institution, joined by ", ", when any of them reads as an
      // institution; otherwise the name gets none.
      if (std::ranges::any_of(below[c], institution_like)) insts.push_back(join(below[c], ", "));
      pairs.push_back({names[c], std::move(insts)});
    }
    return assemble(std::move(pairs));
  }
  return std::nullopt;
}

std::optional<parsed::Byline> ordinal_byline(const std::vector<Line>& page) {
  // A 1-2 digit number followed by "-", "." or ")" or by spaces, then text starting with a
  // capital, as in "2) Ann Lee".
  static const Regex ordinal_line(R"(^\s*(\d{1,2})(?:\s*[-.)]\s*|\s+)(\p{Lu}.+)$)");
  static const Regex email_at(R"(\s*[\w.+\-]+@[\w.\-]+\.\w+)");
  // The one name of a numbered line's name part, or nothing.
  auto good_name = [](std::string_view part) -> std::optional<std::string> {
    // Cuts the text from an e-mail address onward, unless the address is at the very start.
    if (auto m = email_at.search(part); m && m->start() > 0) part = part.substr(0, m->start());
    const std::string cleaned = block::clean_line(part);
    auto names = authors::parse_byline_names(cleaned);
    if (names.size() != 1) return std::nullopt;
    const size_t words = util::word_count(names[0]);
    // A name must have 2-5 words.
    if (words < 2 || words > 5 || block::not_byline(cleaned) || institution_like(cleaned)) return std::nullopt;
    return names[0];
  };
  const bool debug = diag::enabled("BYLINE_DEBUG");
  // expected is the next number wanted, passed counts short unnumbered lines tolerated inside the
  // current run, and longest keeps the best finished run.
  uint32_t expected = 1;
  size_t passed = 0;
  bool out_of_sequence = false;
  std::vector<std::string> run, longest;
  auto end_run = [&] {
    if (run.size() > longest.size()) longest = run;
    run.clear();
    expected = 1;
    passed = 0;
  };
  for (const Line& l : page) {
    // Lines at y >= 0.85 are ignored.
    if (!(l.y < 0.85f)) continue;
    auto m = ordinal_line.search(l.text);
    std::optional<std::string> name;
    bool accepted = false;
    if (m) {
      name = good_name(m->str(l.text, 2));
      // A line is accepted only as the next number. For example, "1 Ann Lee", "2 Bo Berg", "4 Cy
      // Dahl" accepts the first two lines, and the third breaks the sequence.
      accepted = name && util::parse_u32(m->str(l.text, 1)) == expected;
      if (debug)
        diag::raw(fmt::format("    ordinal candidate {} (expect {}) ok={} :: {}\n", m->str(l.text, 1), expected,
                              accepted, util::debug_quoted(util::first_chars(m->str(l.text, 2), 60))));
    }
    if (accepted) {
      run.push_back(std::move(*name));
      ++expected;
      passed = 0;
    } else if (run.empty()) {
      expected = 1;
    } else if (m && name) {
      out_of_sequence = true;
      end_run();
    } else if (!m && passed < 2 && util::word_count(l.text) <= 4) {
      ++passed;
    } else {
      end_run();
    }
  }
  end_run();
  // A numbering break anywhere refuses the page, even if a long run came first; fewer than two
  // names also fails.
  if (out_of_sequence || longest.size() < 2) return std::nullopt;
  if (debug) diag::raw(fmt::format("  ordinal byline: {}\n", util::debug_list(longest)));
  std::vector<NamePair> pairs;
  // Ordinal authors carry no institutions.
  for (std::string& name : longest) pairs.push_back({std::move(name), {}});
  return assemble(std::move(pairs));
}

std::optional<std::vector<size_t>> signature_block(const std::vector<Line>& page) {
  static const Regex signature_name(
      R"(^\p{Lu}[\p{L}.'’\- ]{2,60}?\s?(?:[a-z](?:,[a-z])*|\d{1,2}(?:,\d{1,2})*)(?:,?[*∗†‡§¶])*$)");
  static const Regex keyed_line(R"(^(?:[a-z]|\d{1,2})\s?\p{Lu})");
  std::set<uint8_t> columns;
  // Columns are visited in ascending order because std::set sorts them.
  for (const Line& l : page) columns.insert(l.column);
  for (uint8_t column : columns) {
    std::vector<size_t> in;
    // left and right grow to the column's extent; their starting values assume x coordinates
    // within 0 to 1.
    float left = 1, right = 0;
    for (size_t i = 0; i < page.size(); ++i)
      if (page[i].column == column) {
        in.push_back(i);
        left = std::min(left, page[i].x0);
        right = std::max(right, page[i].x1);
      }
    // A signature line is a single marked name that is not non-byline text. It must start more
    // than 0.1 right of the column's left edge and end within 0.015 of its right edge, that is,
    // right-aligned.
    auto signs = [&](const Line& l) {
      const std::string_view t = util::trim(l.text);
      return signature_name.test(t) && authors::parse_byline_names(block::clean_line(t)).size() == 1 &&
             !block::not_byline(t) && l.x0 > left + 0.1f && l.x1 >= right - 0.015f;
    };
    for (size_t k = 0; k < in.size();) {
      if (!signs(page[in[k]])) {
        ++k;
        continue;
      }
      size_t end = k + 1;
      // Consecutive signature lines stay in one run while each vertical step is under 2.5 times
      // the previous line's height.
      while (end < in.size() && signs(page[in[end]]) && page[in[end]].y - page[in[end - 1]].y < 2.5f * page[in[end - 1]].h)
        ++end;
      // A run counts only when it has at most 12 lines and the next line in the column is keyed.
      // The returned values are indexes into page.
      if (end < in.size() && end - k <= 12 && keyed_line.test(util::trim(page[in[end]].text)))
        return std::vector<size_t>(in.begin() + static_cast<std::ptrdiff_t>(k), in.begin() + static_cast<std::ptrdiff_t>(end));
      // A rejected run is skipped whole; its lines are not retried as starts.
      k = end;
    }
  }
  return std::nullopt;
}

std::optional<parsed::Byline> cover_byline(const pages::Texts& texts) {
  auto page = std::ranges::find_if(texts, [](const pages::Text& t) { return author_llm::is_cover_page(t.text); });
  if (page == texts.end()) return std::nullopt;
  auto sheet = em_cover::parse(page->text);
  if (!sheet || sheet->author_order.empty()) return std::nullopt;
  // Each author whose lower-cased family name occurs in this text is marked corresponding, so more
  // than one author can match.
  const std::string corresponding = util::to_lower(sheet->corresponding_author);
  parsed::Byline b;
  for (const std::string& name : sheet->author_order) {
    auto ws = util::words(name);
    if (ws.empty()) continue;  // an empty family name would match every corresponding text
    parsed::RawAuthor a;
    // Every word except the last is a given name; the last word is the family name.
    for (size_t i = 0; i + 1 < ws.size(); ++i) a.given.emplace_back(ws[i]);
    a.family = std::string(ws.back());
    a.corresponding = !corresponding.empty() && corresponding.find(util::to_lower(a.family)) != std::string::npos;
    // Only corresponding authors receive an affiliation, and only when the sheet gives one.
    if (a.corresponding && !sheet->corresponding_affiliation.empty()) {
      a.affiliations.push_back(sheet->corresponding_affiliation);
      b.affiliations.push_back(sheet->corresponding_affiliation);
    }
    b.authors.push_back(std::move(a));
  }
  // With no usable names, no byline is returned.
  b.found = !b.authors.empty();
  if (!b.found) return std::nullopt;
  return b;
}

}  // namespace vantorel::native::byline::layouts
