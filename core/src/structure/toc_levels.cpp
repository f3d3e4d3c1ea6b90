// Heading levels from the PDF outline and from one text-model reading. Both passes
// match headings by their heading key and place new ones by byte offsets into the
// heading key of a page's text.
#include "structure/toc_levels.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "native/text/text.h"
#include "util/json.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::toc_levels {
namespace {

using native::text::heading_key;
using types::Section;

// Heading keys are compared by their first 24 characters, the needle; needles under 6 are too weak
// to place a new heading, and under 4 to order one against an existing section.
constexpr size_t kNeedleChars = 24;
constexpr size_t kMinNeedleChars = 6;
constexpr size_t kMinSectionKeyChars = 4;
// A page line may be at most 8 characters longer than the heading's key and still count as its
// line.
constexpr size_t kLineKeySlack = 8;
// Levels are clamped to the range 1 to 4.
constexpr uint8_t kMaxLevel = 4;
// A reasoned reply recovers at most 8 headings.
constexpr size_t kMaxMissedPerPass = 8;
// Openings stop once 9000 bytes are gathered, though the one that crosses that limit is kept. Each
// opening takes at most 220 characters, and at most 40 bold lines are listed.
constexpr size_t kOpeningsBytes = 9000;
constexpr size_t kOpeningChars = 220;
constexpr size_t kBoldLines = 40;

// from_string parses this reply format: "n|level|role" for the detected heading numbered n from 1,
// and "+|level|role|text" for a recovered one.
constexpr std::string_view kInstructions =
    "You are given a research paper's section headings as DETECTED by a parser, the first words of each "
    "detected section, and the lines shown in bold. Do two things.\n"
    "1) RECOVER MISSED HEADINGS. The parser sometimes misses a real section heading whose subsections it "
    "found — e.g. a 'Materials and methods' (or 'Patients and Methods', 'Study Design', 'Experimental "
    "Section', …) heading whose subsections (Participants, Procedures, Statistical analysis) were "
    "detected but the heading itself was not. Use the BOLD LINES as candidates. Do NOT invent headings "
    "that do not appear there.\n"
    "2) For EVERY heading (detected + recovered) give a NESTING LEVEL (1 = top-level section, 2 = "
    "subsection, 3 = sub-subsection) and an IMRaD ROLE — exactly one of: introduction, methods, results, "
    "discussion, other. Use 'methods' for materials/patients/subjects-and-methods, study design, "
    "participants, procedures, statistical analysis. Use 'other' for abstract, references, "
    "acknowledgements, funding, disclosures, conclusions, limitations, etc.\n"
    "Return ONLY JSON: one string per heading, in reading order, keeping ALL detected headings. A "
    "detected heading is its NUMBER from the list, then \"|\", the level, \"|\", the role's initial (i, m, r, "
    "d, o). A recovered heading is \"+\" instead of a number, then \"|\" and its text after the role, without "
    "any leading numbering:\n"
    "{\"sections\":[\"1|1|i\", \"+|1|m|Materials and methods\", \"2|2|m\"]}\n"
    "\n"
    "DETECTED HEADINGS:\n";

constexpr std::string_view kBoldIntro =
    "LINES SHOWN IN BOLD (some may be section headings the parser missed; ignore the paper title, running "
    "headers, journal/word-count lines, and non-headings):";

// The roles have distinct initials, so role_of can map "m" to methods.
constexpr std::array<std::string_view, 5> kRoles = {"introduction", "methods", "results", "discussion", "other"};

// Sections other than display, reference-list and bibliography entries.
bool is_detected(const Section& s) {
  // Prefix tests on the lower-cased label, so "Tables" or "Figure1" still count as detected.
  const std::string lower = util::to_lower(s.label);
  return std::ranges::none_of(std::array<std::string_view, 4>{"table ", "figure ", "references", "bibliography"},
                              [&](std::string_view p) { return lower.starts_with(p); });
}

// Numbering is stripped before keying, so "2. Methods" and "Methods" share a key.
std::string label_key(std::string_view label) { return heading_key(strip_numbering(label)); }

std::string_view needle_of(std::string_view key) { return util::first_chars(key, kNeedleChars); }

// Level 0 becomes 1 and 9 becomes 4.
uint8_t clamp_level(unsigned level) { return static_cast<uint8_t>(std::clamp(level, 1u, unsigned{kMaxLevel})); }

bool is_role(std::string_view role) { return std::ranges::find(kRoles, role) != kRoles.end(); }

// Heading key -> the positions of the detected headings with that key, in list order.
std::unordered_map<std::string, std::vector<size_t>> detected_positions(const std::vector<Section>& sections) {
  // Positions are ascending, so the earliest detected section with a key is first in its list.
  std::unordered_map<std::string, std::vector<size_t>> out;
  for (size_t i = 0; i < sections.size(); ++i)
    if (is_detected(sections[i])) out[label_key(sections[i].label)].push_back(i);
  return out;
}

// Takes every section, tables, figures and references included, so a recovery never repeats any
// existing label.
std::unordered_set<std::string> known_keys(const std::vector<Section>& sections) {
  std::unordered_set<std::string> out;
  for (const auto& s : sections) out.insert(label_key(s.label));
  return out;
}

// Recovered sections get full confidence and no box.
Section new_section(std::string label, uint32_t page, uint8_t level, std::string imrad) {
  return {.label = std::move(label), .page = page, .confidence = 1.0f, .level = level, .imrad = std::move(imrad)};
}

// The heading keys of the page texts, each made when first asked for.
class PageKeys {
 public:
  // Keys are cached per text index; the object refers to the texts, which must outlive it.
  explicit PageKeys(const pages::Texts& texts) : texts_(texts), keys_(texts.size()) {}

  const std::string& at(size_t i) {
    if (!keys_[i]) keys_[i] = heading_key(texts_[i].text);
    return *keys_[i];
  }
  // The key of the first text of that page; empty when the page has none.
  std::string_view of_page(uint32_t page) {
    for (size_t i = 0; i < texts_.size(); ++i)
      if (texts_[i].page == page) return at(i);
    return {};
  }
  // The first hit of the needle, preferring the given page when it is not 0.
  std::optional<std::pair<uint32_t, size_t>> find(std::string_view needle, uint32_t prefer = 0) {
    // A hit on the preferred page wins even when an earlier page also holds the needle; otherwise
    // pages go in text order. The offset is in bytes into that page's key.
    if (prefer != 0)
      if (size_t at = of_page(prefer).find(needle); at != std::string_view::npos) return std::pair{prefer, at};
    for (size_t i = 0; i < texts_.size(); ++i)
      if (size_t hit = at(i).find(needle); hit != std::string::npos) return std::pair{texts_[i].page, hit};
    return std::nullopt;
  }

 private:
  const pages::Texts& texts_;
  std::vector<std::optional<std::string>> keys_;
};

// One line of a page text (split at every carriage return and line feed) with its heading key.
struct KeyedLine {
  // A view into the page text, so the texts must outlive the lines.
  std::string_view text;
  std::string key;
};
using PageLines = std::vector<std::vector<KeyedLine>>;

PageLines keyed_lines(const pages::Texts& texts) {
  PageLines out(texts.size());
  for (size_t p = 0; p < texts.size(); ++p)
    for (const auto line : util::lines_at_any_break(texts[p].text)) out[p].push_back({line, heading_key(line)});
  return out;
}

bool opens_list(std::string_view line) {
  static const util::Regex item(R"(^\s*(?:\d{1,2}[.)]|\([a-z0-9]{1,2}\)|[a-z][.)]|[•·▪–-])\s)");
  // A list opens with an item marker such as "1.", "(a)", "b)" or a bullet followed by a space, or
  // with a lead-in of under 9 words ending in a colon.
  return item.test(line) || (line.ends_with(':') && util::word_count(line) < 9);
}

// A key is a list lead-in when a line with that key ends in a colon and the next non-blank line of
// the same page opens a list; apply_reasoned never recovers such a label.
bool is_list_group(std::string_view key, const PageLines& pages) {
  const auto printed = [](const KeyedLine& l) { return !util::trim(l.text).empty(); };
  for (const auto& lines : pages)
    for (auto line = lines.begin(); line != lines.end(); ++line) {
      if (line->key != key || !util::trim(line->text).ends_with(':')) continue;
      auto next = std::find_if(line + 1, lines.end(), printed);
      if (next != lines.end() && opens_list(util::trim(next->text))) return true;
    }
  return false;
}

// The first line whose key starts with the needle and is at most a few characters
// longer than the heading's key; then the needle anywhere in a page's key.
std::optional<std::pair<uint32_t, size_t>> place(std::string_view key, const PageLines& pages,
                                                 const pages::Texts& texts, PageKeys& page_keys) {
  const std::string_view needle = needle_of(key);
  // For a 10-character key, lines up to 18 characters long are accepted.
  const size_t most = util::char_count(key) + kLineKeySlack;
  for (size_t p = 0; p < pages.size(); ++p) {
    size_t position = 0;
    for (const auto& l : pages[p]) {
      if (l.key.starts_with(needle) && util::char_count(l.key) <= most) return std::pair{texts[p].page, position};
      // The summed byte lengths of earlier line keys serve as the heading's offset on its page for
      // stands_after.
      position += l.key.size();
    }
  }
  // With no fitting line, any page key holding the needle is used, first in text order.
  return page_keys.find(needle);
}

// A section stands after the heading when its key first occurs in the page's key
// beyond the heading's position. The first occurrence counts: a section printed
// before the heading and mentioned again further down still stands before it.
bool stands_after(const Section& s, size_t position, std::string_view page_key) {
  const std::string key = label_key(s.label);
  const std::string_view probe = needle_of(key);
  // A needle under 4 characters never stands after, so a new heading is inserted behind such a
  // section.
  if (util::char_count(probe) < kMinSectionKeyChars) return false;
  const size_t at = page_key.find(probe);
  return at != std::string_view::npos && at > position;
}

// A present field of the wrong type drops the whole element, and missing fields keep the
// ReasonHeading defaults; the level must be an unsigned number up to 255 and is clamped later.
std::optional<ReasonHeading> from_object(const Json& o) {
  ReasonHeading h;
  for (auto [name, field] : {std::pair{"text", &h.text}, std::pair{"role", &h.role}}) {
    auto it = o.find(name);
    if (it == o.end()) continue;
    if (!it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  if (auto it = o.find("level"); it != o.end()) {
    if (!it->is_number_unsigned() || it->get<uint64_t>() > 255) return std::nullopt;
    h.level = static_cast<uint8_t>(it->get<uint64_t>());
  }
  return h;
}

// Accepts a full role name or its initial, in any case; anything else gives an empty role, which
// is_role rejects.
std::string role_of(std::string_view piece) {
  const std::string r = util::to_lower(util::trim(piece));
  for (std::string_view role : kRoles)
    if (r == role || r == role.substr(0, 1)) return std::string(role);
  return {};
}

// Splits at every bar and trims each piece; there is always at least one piece, and "a||b" gives
// three with an empty middle.
std::vector<std::string_view> pieces_of(std::string_view s) {
  std::vector<std::string_view> out;
  while (true) {
    size_t bar = s.find('|');
    out.push_back(util::trim(s.substr(0, bar)));
    if (bar == std::string_view::npos) return out;
    s.remove_prefix(bar + 1);
  }
}

// A level that does not parse or exceeds 255 keeps the default. "+" needs non-empty text in the
// fourth piece, and a number must lie between 1 and the label count: "2|2|m" with labels Intro and
// Methods gives Methods at level 2 with the methods role.
std::optional<ReasonHeading> from_string(std::string_view s, const std::vector<std::string>& labels) {
  const auto pieces = pieces_of(s);
  ReasonHeading h;
  if (pieces.size() > 1)
    if (auto level = util::parse_u32(pieces[1]); level && *level <= 255) h.level = static_cast<uint8_t>(*level);
  if (pieces.size() > 2) h.role = role_of(pieces[2]);
  if (pieces[0] == "+") {
    if (pieces.size() < 4 || pieces[3].empty()) return std::nullopt;
    h.text = pieces[3];
    return h;
  }
  auto n = util::parse_u32(pieces[0]);
  if (!n || *n < 1 || *n > labels.size()) return std::nullopt;
  h.text = labels[*n - 1];
  return h;
}

}  // namespace

std::string strip_numbering(std::string_view text) {
  // Removes one leading number such as "2.1", "3)" or "IV." with the following whitespace and an
  // optional bar. "2.1 Methods" becomes "Methods", but "2019 results" is kept, since at most two
  // digits may lead.
  static const util::Regex number(R"((?i)^\s*(?:\d{1,2}(?:\.\d+)*[.)]?|[ivxlcdm]+[.)])\s+(?:\|\s+)?)");
  return std::string(util::trim(number.replace_first(util::trim(text), "")));
}

bool is_heading_like(std::string_view text) {
  const size_t n = util::word_count(text);
  const std::string_view t = util::trim_end(text);
  // One to ten words, with no closing full stop, exclamation or question mark.
  return n >= 1 && n <= 10 && !t.ends_with('.') && !t.ends_with('!') && !t.ends_with('?');
}

bool list_group_label(std::string_view key, const pages::Texts& texts) {
  return is_list_group(key, keyed_lines(texts));
}

void insert_recoveries(std::vector<Section>& sections, const std::vector<Recovered>& recovered,
                       const pages::Texts& texts) {
  PageKeys page_keys(texts);
  for (const auto& r : recovered) {
    const std::string_view page_key = page_keys.of_page(r.page);
    // Each recovery goes before the first section on a later page, or on its own page whose key
    // occurs beyond its offset, and goes last when there is none; earlier recoveries are already
    // in the list when later ones are placed.
    auto stop = std::ranges::find_if(sections, [&](const Section& s) {
      return s.page > r.page || (s.page == r.page && stands_after(s, r.position, page_key));
    });
    sections.insert(stop, r.section);
  }
}

void apply_outline(std::vector<Section>& sections, const std::vector<pdf::OutlineEntry>& outline,
                   const pages::Texts& texts) {
  static constexpr std::array<std::string_view, 16> kSectionWords = {
      "introduction", "background", "method",     "material",   "patient",    "subject",
      "result",       "finding",    "discussion", "conclusion", "reference",  "abstract",
      "acknowledg",   "limitation", "statistical", "analysis"};
  const auto names_sections = [](const pdf::OutlineEntry& e) {
    if (strip_numbering(e.title) != util::trim(e.title)) return true;
    const std::string lower = util::to_lower(e.title);
    return std::ranges::any_of(kSectionWords, [&](std::string_view w) { return lower.find(w) != lower.npos; });
  };
  // An outline with at most one entry that carries numbering or one of these stems is ignored.
  if (std::ranges::count_if(outline, names_sections) <= 1) return;

  const auto candidates = detected_positions(sections);
  auto known = known_keys(sections);
  std::vector<bool> used(sections.size(), false);
  PageKeys page_keys(texts);
  std::vector<Recovered> missed;
  for (const auto& e : outline) {
    std::string s = strip_numbering(e.title);
    const std::string key = heading_key(s);
    if (key.empty() || !is_heading_like(s)) continue;
    // Outline depth 0 becomes level 1, and depth 3 or more becomes 4.
    const uint8_t level = static_cast<uint8_t>(std::min<unsigned>(e.depth + 1u, kMaxLevel));
    if (auto it = candidates.find(key); it != candidates.end()) {
      std::optional<size_t> best;
      uint32_t best_gap = 0;
      // Among the unused detected sections with this key, the closest in page wins, the earliest
      // on a tie; when all are used, the entry changes nothing.
      for (size_t at : it->second) {
        const uint32_t p = sections[at].page;
        const uint32_t gap = p > e.page ? p - e.page : e.page - p;
        if (!used[at] && (!best || gap < best_gap)) best = at, best_gap = gap;
      }
      if (best) used[*best] = true, sections[*best].level = level;
      continue;
    }
    // A key already held by any section, or already recovered, is not added again.
    if (known.contains(key)) continue;
    const std::string_view needle = needle_of(key);
    if (util::char_count(needle) < kMinNeedleChars) continue;
    // New headings are placed by the needle, preferring the outline entry's own page.
    auto hit = page_keys.find(needle, e.page);
    if (!hit) continue;
    known.insert(key);
    missed.push_back({hit->first, hit->second, new_section(std::move(s), hit->first, level, "")});
  }
  insert_recoveries(sections, missed, texts);
}

std::string reason_prompt(const std::vector<std::string>& labels, std::string_view body,
                          const std::vector<std::string>& bold) {
  std::string out(kInstructions);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out += '\n';
    // Labels are numbered from 1, the numbers from_string reads back.
    out += std::to_string(i + 1) + ". " + labels[i];
  }
  out += "\n\nHOW EACH DETECTED SECTION BEGINS:";
  std::string openings;
  for (const auto& label : labels) {
    if (openings.size() >= kOpeningsBytes) break;
    const size_t at = body.find(label);
    // Each opening is the body text after the label's first occurrence, with whitespace collapsed,
    // and is blank when the label is absent.
    const std::string_view after = at == std::string_view::npos ? "" : body.substr(at + label.size());
    openings += "\n[" + label + "] " + util::collapse_ws(util::first_chars(after, kOpeningChars));
  }
  out += openings;
  if (!bold.empty()) {
    out += "\n\n";
    out += kBoldIntro;
    for (size_t i = 0; i < bold.size() && i < kBoldLines; ++i) out += "\n- " + bold[i];
  }
  return out;
}

std::vector<ReasonHeading> parse_reasoning_for(std::string_view reply, const std::vector<std::string>& labels) {
  const size_t open = reply.find('{');
  const size_t close = reply.rfind('}');
  // The JSON runs from the first "{" to the last "}", so text around it is ignored; any failure
  // gives an empty list, which apply_reasoned treats as no change.
  if (open == std::string_view::npos || close == std::string_view::npos || open >= close) return {};
  auto parsed = util::parse_json(reply.substr(open, close - open + 1));
  if (!parsed || !parsed->is_object()) return {};
  auto sections = parsed->find("sections");
  if (sections == parsed->end() || !sections->is_array()) return {};
  std::vector<ReasonHeading> out;
  for (const auto& element : *sections) {
    std::optional<ReasonHeading> h;
    // Object and string elements are both read; other types and invalid entries are skipped.
    if (element.is_object()) h = from_object(element);
    else if (element.is_string()) h = from_string(element.get<std::string>(), labels);
    if (h) out.push_back(std::move(*h));
  }
  return out;
}

void apply_reasoned(std::vector<Section>& sections, const std::vector<ReasonHeading>& reply,
                    const pages::Texts& texts) {
  if (reply.empty()) return;
  auto queues = detected_positions(sections);  // the last position of each stays for reuse
  auto known = known_keys(sections);
  const PageLines lines = keyed_lines(texts);
  PageKeys page_keys(texts);
  std::vector<Recovered> missed;
  for (const auto& h : reply) {
    std::string s = strip_numbering(h.text);
    const std::string key = heading_key(s);
    if (key.empty()) continue;
    if (auto it = queues.find(key); it != queues.end()) {
      auto& queue = it->second;
      Section& target = sections[queue.front()];
      // Repeated keys use up positions in order, and the last position keeps taking further
      // replies with that key.
      if (queue.size() > 1) queue.erase(queue.begin());
      target.level = clamp_level(h.level);
      if (is_role(h.role)) target.imrad = h.role;
      continue;
    }
    // A recovery needs room under the limit of 8, a heading-like text, a new key, a needle of at
    // least 6 characters and some page text, and must not be a list lead-in.
    if (missed.size() >= kMaxMissedPerPass || !is_heading_like(s) || known.contains(key) ||
        util::char_count(needle_of(key)) < kMinNeedleChars || texts.empty() || is_list_group(key, lines))
      continue;
    auto at = place(key, lines, texts, page_keys);
    if (!at) continue;
    known.insert(key);
    missed.push_back({at->first, at->second,
                      new_section(std::move(s), at->first, clamp_level(h.level), is_role(h.role) ? h.role : "")});
  }
  insert_recoveries(sections, missed, texts);
}

void assign(const llm::VlmConfig& cfg, std::vector<Section>& sections, const pages::Texts& texts,
            std::string_view body, const std::vector<std::string>& bold) {
  std::vector<std::string> labels;
  // Only detected labels are sent, so reply numbers index this list.
  for (const auto& s : sections)
    if (is_detected(s)) labels.push_back(s.label);
  if (labels.empty()) return;
  auto reply = llm::text_json(cfg, reason_prompt(labels, body, bold));
  // No reply leaves the sections unchanged; a reply is dumped back to text and parsed like raw
  // text.
  if (!reply) return;
  apply_reasoned(sections, parse_reasoning_for(util::dump(*reply), labels), texts);
}

}  // namespace vantorel::toc_levels
