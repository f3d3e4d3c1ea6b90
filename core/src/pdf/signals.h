#pragma once
// Readers of the PDF beside its text runs: the heading signals (outline, bold lines,
// line fonts, artwork per page) and the ORCID iDs carried by link annotations. Neither
// fails: what cannot be read gives empty lists.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pdf/page.h"
#include "util/json.h"

namespace vantorel::ligatures {
class Repair;
}

namespace vantorel::pdf {

// Edges as fractions of the displayed page, origin top left, rotation applied.
struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
  float width() const { return right - left; }
  float height() const { return bottom - top; }
  bool operator==(const Box&) const = default;
};

// One bookmark; pages count from 1.
struct OutlineEntry {
  std::string title;  // words joined by single spaces
  uint32_t page = 0;  // 0 when the bookmark names no page
  uint8_t depth = 0;  // 0 at the top, at most 6
  bool operator==(const OutlineEntry&) const = default;
};

// The dominant font of one text line.
struct LineFont {
  std::string text;
  std::string font;  // as the engine names it; empty when it names none
  float size = 0;    // effective size in steps of 0.1 pt
  bool bold = false;
};

// The drawing of one page.
struct Artwork {
  std::vector<Box> regions;  // merged drawing regions, by top edge
  std::vector<Box> marks;    // small drawn marks, in object order
  float image_area = 0;      // share of the page covered by images, at most 1
  uint32_t paths = 0;
};

struct HeadingSignals {
  std::vector<OutlineEntry> outline;
  std::vector<std::pair<uint32_t, std::string>> bold_lines;
  std::vector<std::pair<uint32_t, std::string>> bold_starts;  // the bold heads of run-in lines
  std::vector<std::pair<uint32_t, LineFont>> line_fonts;
  std::vector<std::pair<uint32_t, Artwork>> artwork;
};

// One ORCID iD carried by a link; the rectangle is in page fractions, unrotated and unclamped.
struct OrcidLink {
  std::string orcid;
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;
};

HeadingSignals heading_signals(ByteView pdf);
// The links of the first min(limit, page count) pages.
std::vector<OrcidLink> orcid_links(ByteView pdf, uint32_t limit);

class Document;
class Page;
class TextPage;
// The same from an open document.
std::vector<OrcidLink> orcid_links(const Document& doc, uint32_t limit);
// The links of one open page (`index` from 0).
std::vector<OrcidLink> page_orcid_links(const Document& doc, const Page& page, uint32_t index);

// The heading signals of an open document, read page by page in page order from pages the
// caller has open, so that no page is opened for them alone. The bold lines and bold starts
// stop once more than 300 bold lines are collected after a page; the caller stops the scan at the first page that
// cannot be opened.
class SignalScan {
 public:
  explicit SignalScan(const Document& doc);
  // The next page; `text` is null when its text layer could not be loaded.
  void add(const Page& page, const TextPage* text);
  // The next page could not be opened: no later page counts.
  void stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  // The pages handed in so far.
  uint32_t pages() const { return next_; }
  // The signals, given the plain texts of all the pages and the repair learned from them.
  HeadingSignals finish(std::vector<std::string> texts, const ligatures::Repair& repair);

 private:
  const Document& doc_;
  HeadingSignals signals_;
  uint32_t next_ = 0;
  bool stopped_ = false;
  bool want_bold_ = true;
};

// A page whose drawing reads as artwork: images over at least 4% of it, or 30 paths.
bool carries_artwork(const Artwork& art);
// The pages of the records that carry artwork, in record order.
std::vector<uint32_t> artwork_pages(const std::vector<std::pair<uint32_t, Artwork>>& artwork);

// The artwork list of the signals, each record with its "page".
Json to_json(const std::vector<std::pair<uint32_t, Artwork>>& artwork);
Json to_json(const HeadingSignals& signals);
Json to_json(const std::vector<OrcidLink>& links);

}  // namespace vantorel::pdf
