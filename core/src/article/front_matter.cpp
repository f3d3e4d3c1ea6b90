/*
 * Finds front-matter blocks such as highlights or data availability statements on pages numbered
 * below 5. Lines recurring on three or more pages are gathered first so read_block can skip them.
 * front_matter walks each page's lines; at a front head, read_block gathers paragraphs and
 * bulleted items until a stop condition, and the scan resumes at the line that ended the block.
 * Blocks repeating the abstract or holding nothing are dropped, and at most six are kept.
 */
#include "article/front_matter.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "article/view_blocks.h"
#include "native/furniture.h"
#include "util/unicode.h"

namespace vantorel::article {
namespace {

// Heads that open a block, matched against the whole lowercased line, so "highlights:" does not
// count.
constexpr std::array<std::string_view, 11> kFrontHeads = {
    "highlights",
    "key points",
    "lay summary",
    "graphical abstract",
    "one sentence summary",
    "significance statement",
    "plain language summary",
    "impact and implications",
    "open research statement",
    "data availability statement",
    "scientific significance statement",
};

// Stop heads never open a block; read_block breaks on them as on front heads.
constexpr std::array<std::string_view, 6> kStopHeads = {
    "abstract", "keywords", "key words", "background", "introduction", "1. introduction",
};

bool listed(std::span<const std::string_view> heads, std::string_view lower) {
  return std::ranges::find(heads, lower) != heads.end();
}

// A front head itself, not a stop head.
bool front_head_lower(std::string_view lower) { return listed(kFrontHeads, lower); }

bool front_or_stop_lower(std::string_view lower) { return front_head_lower(lower) || listed(kStopHeads, lower); }

constexpr uint32_t kFrontPages = 5;  // pages below this number
constexpr size_t kMaxBlocks = 6;
constexpr size_t kRunningPages = 3;
constexpr size_t kAbstractKeyChars = 60;

using PageLines = std::vector<std::string>;

// Lines of more than three letters that recur on three pages or more: journal names,
// running titles, footers.
std::set<std::string> running_lines(const pages::Texts& texts) {
  std::map<std::string, std::set<uint32_t>> pages_of;
  for (const pages::Text& t : texts)
    for (std::string& line : front_page_lines(t.text)) {
      size_t letters = 0;
      // Only letters count, so page numbers stay out; a line repeated on one page counts once
      // since pages_of holds distinct pages.
      util::for_each_char(line, [&](char32_t c, size_t, size_t) { letters += util::is_alphabetic(c) ? 1 : 0; });
      if (letters > 3) pages_of[std::move(line)].insert(t.page);
    }
  std::set<std::string> out;
  for (auto& [line, pages] : pages_of)
    if (pages.size() >= kRunningPages) out.insert(line);
  return out;
}

bool bullet(char32_t c) {
  switch (c) {
    case U'*': case U'-': case 0xB7: case 0x2013: case 0x2022: case 0x2023: case 0x2219:
    case 0x25A0: case 0x25AA: case 0x25CF: case 0x25E6:
      return true;
    default:
      // Control characters other than tab and Private Use Area characters also count as bullets.
      return (c <= 0x1F && c != U'\t') || (c >= 0x7F && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF);
  }
}

// The text after a bullet and the white space following it; none when the line has no
// bullet or nothing after it.
std::optional<std::string_view> bulleted(std::string_view line) {
  size_t i = 0;
  // Example: "• Lower cost" gives "Lower cost"; "-5 degrees" (no space after the dash) and a lone
  // "•" give none.
  if (line.empty() || !bullet(util::next_char(line, i)) || i >= line.size()) return std::nullopt;
  size_t j = i;
  if (!util::is_white_space(util::next_char(line, j))) return std::nullopt;
  const std::string_view rest = util::trim(line.substr(i));
  if (rest.empty()) return std::nullopt;
  return rest;
}

struct BlockRead {
  FrontBlock block;
  size_t stop = 0;  // where the head scan resumes
};

// The block under the head at line b, up to the next head, two blank lines after a
// paragraph, or the end of the page.
BlockRead read_block(const PageLines& lines, size_t b, const std::set<std::string>& running, bool before_abstract) {
  FrontBlock block{.head = lines[b], .paragraphs = {}, .items = {}, .figure = {}, .before_abstract = before_abstract};
  std::string buffer;
  bool in_item = false;
  size_t blanks = 0;
  auto push_paragraph = [&] {
    if (std::string_view p = util::trim(buffer); !p.empty()) block.paragraphs.emplace_back(p);
    buffer.clear();
  };
  size_t c = b + 1;
  for (; c < lines.size(); ++c) {
    const std::string& line = lines[c];
    if (is_front_head(line)) break;
    if (line.empty()) {
      push_paragraph();
      // Two blanks end the block only once a paragraph exists, so a bullets-only block runs on to
      // the next head or the page end.
      if (++blanks >= 2 && !block.paragraphs.empty()) break;
      in_item = false;
      continue;
    }
    if (furniture::is_page_furniture(line) || front_furniture::link_re().test(line) || running.contains(line)) continue;
    if (auto item = bulleted(line)) {
      push_paragraph();
      block.items.emplace_back(*item);
      in_item = true;
      blanks = 0;
    } else if (in_item) {
      // A plain line after a bullet continues that item until a blank line ends it.
      block.items.back() += " " + line;
    } else {
      if (!buffer.empty()) buffer += ' ';
      buffer += line;
      blanks = 0;
    }
  }
  push_paragraph();
  // stop is the line that ended the scan, often a head, so front_matter tries it as the next
  // block.
  return {std::move(block), c};
}

// A block whose first paragraph has the same 60-character leading key as the abstract's is a
// repeat and is dropped; an empty block stays only under "graphical abstract".
bool stays(const FrontBlock& block, const std::vector<std::string>& abstract_paragraphs) {
  if (!block.paragraphs.empty() && !abstract_paragraphs.empty()) {
    const std::string key = leading_key(block.paragraphs.front(), kAbstractKeyChars);
    if (!key.empty() && key == leading_key(abstract_paragraphs.front(), kAbstractKeyChars)) return false;
  }
  if (block.paragraphs.empty() && block.items.empty()) return is_artwork_head(block.head);
  return true;
}

}  // namespace

std::vector<FrontBlock> front_matter(const pages::Texts& texts, const std::vector<std::string>& abstract_paragraphs) {
  const std::set<std::string> running = running_lines(texts);
  std::vector<FrontBlock> out;
  bool abstract_seen = false;
  for (const pages::Text& t : texts) {
    if (t.page >= kFrontPages) continue;
    const PageLines lines = front_page_lines(t.text);
    for (size_t b = 0; b < lines.size() && out.size() < kMaxBlocks;) {
      const std::string lower = util::to_lower(lines[b]);
      // The flag carries across pages, so every block after the first visited "abstract" line is
      // not before_abstract.
      if (lower == "abstract") abstract_seen = true;
      if (!front_head_lower(lower)) {
        ++b;
        continue;
      }
      BlockRead read = read_block(lines, b, running, !abstract_seen);
      if (stays(read.block, abstract_paragraphs)) out.push_back(std::move(read.block));
      b = read.stop;
    }
  }
  return out;
}

bool is_front_head(std::string_view text) { return front_or_stop_lower(util::to_lower(util::trim(text))); }

bool is_artwork_head(std::string_view text) { return util::equal_ascii_ci(util::trim(text), "graphical abstract"); }

bool opens_with_front_head(std::string_view text) {
  const std::string lower = util::to_lower(util::trim(text));
  if (front_or_stop_lower(lower)) return true;
  // A front head, a space and another head also count: "highlights abstract" is true, "highlights
  // of the study" is not.
  return std::ranges::any_of(kFrontHeads, [&](std::string_view head) {
    return lower.size() > head.size() + 1 && lower.starts_with(head) && lower[head.size()] == ' ' &&
           is_front_head(std::string_view(lower).substr(head.size() + 1));
  });
}

}  // namespace vantorel::article
