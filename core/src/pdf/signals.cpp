// The heading signals and the ORCID links, read from an open document; the rules
// applied to what is read are in pdf_signals_rules.
#include "pdf/signals.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "pdf/binding.h"
#include "pdf/ligatures/ligatures.h"
#include "pdf/open_document.h"
#include "pdf/signals_rules.h"
#include "pdf/soft_hyphen.h"
#include "registries/openalex.h"
#include "util/unicode.h"

namespace vantorel::pdf {
namespace {

namespace u = util;

constexpr size_t kMaxOutline = 512;
constexpr uint8_t kMaxDepth = 6;
constexpr size_t kEnoughBoldLines = 300;
// The engine's page object types and its URI action.
constexpr int kObjectPath = 2, kObjectImage = 3, kObjectForm = 5;
constexpr unsigned long kActionUri = 3;

// The bytes of a text the engine writes into a buffer of the length it first reports
// (terminator included).
template <class Read>
std::string engine_bytes(Read read) {
  const unsigned long n = read(nullptr, 0ul);
  if (n == 0) return {};
  std::string out(n, '\0');
  out.resize(std::min<size_t>(read(out.data(), n), out.size()));
  return out;
}

// An 8-bit text up to its terminator.
std::string until_nul(std::string bytes) {
  bytes.resize(strnlen(bytes.data(), bytes.size()));
  return bytes;
}

// --- outline ---

struct OutlineWalk {
  const Document& doc;
  std::vector<OutlineEntry>& out;
  std::unordered_set<fpdf::Bookmark> seen;  // a damaged outline may link back into itself
};

std::string bookmark_title(const Api& api, fpdf::Bookmark bookmark) {
  const std::string utf16 = engine_bytes(
      [&](void* buffer, unsigned long length) { return api.FPDFBookmark_GetTitle(bookmark, buffer, length); });
  std::string title =
      u::utf16le_to_utf8(reinterpret_cast<const unsigned char*>(utf16.data()), utf16.size() & ~size_t{1});
  while (title.ends_with('\0')) title.pop_back();  // the two-byte terminator
  return u::collapse_ws(title);
}

uint32_t destination_page(const Api& api, fpdf::Doc doc, fpdf::Bookmark bookmark) {
  fpdf::Dest dest = api.FPDFBookmark_GetDest(doc, bookmark);
  if (!dest) return 0;
  const int index = api.FPDFDest_GetDestPageIndex(doc, dest);
  return index < 0 ? 0 : static_cast<uint32_t>(index) + 1;
}

// Appends the entries of one level, from `first` along its siblings, each followed by its children.
void walk_outline(OutlineWalk& walk, fpdf::Bookmark first, uint8_t depth) {
  const Api& api = walk.doc.api();
  const fpdf::Doc doc = walk.doc.handle();
  for (fpdf::Bookmark b = first; b; b = api.FPDFBookmark_GetNextSibling(doc, b)) {
    if (walk.out.size() >= kMaxOutline || !walk.seen.insert(b).second) return;
    std::string title = bookmark_title(api, b);
    if (!title.empty()) walk.out.push_back({std::move(title), destination_page(api, doc, b), depth});
    // An untitled bookmark still holds its children.
    if (depth < kMaxDepth) walk_outline(walk, api.FPDFBookmark_GetFirstChild(doc, b), static_cast<uint8_t>(depth + 1));
  }
}

std::vector<OutlineEntry> outline_of(const Document& doc) {
  std::vector<OutlineEntry> out;
  OutlineWalk walk{doc, out, {}};
  walk_outline(walk, doc.api().FPDFBookmark_GetFirstChild(doc.handle(), nullptr), 0);
  return out;
}

// --- characters and lines ---

bool is_scalar_value(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

std::string font_name(const Api& api, fpdf::Text t, int index) {
  int flags = 0;
  auto read = [&](void* buffer, unsigned long length) {
    return api.FPDFText_GetFontInfo(t, index, buffer, length, &flags);
  };
  // Most names fit a small buffer, which saves asking for the length first.
  char small[128];
  const unsigned long n = read(small, sizeof small);
  if (n == 0) return {};
  if (n > sizeof small) return until_nul(engine_bytes(read));
  return std::string(small, strnlen(small, n));
}

std::vector<ScanChar> scan_chars(const Api& api, const TextPage& text) {
  const fpdf::Text t = text.handle();
  const int n = api.FPDFText_CountChars(t);
  std::vector<ScanChar> chars;
  if (n <= 0) return chars;
  chars.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    ScanChar c;
    const uint32_t code = api.FPDFText_GetUnicode(t, i);
    c.code = is_scalar_value(code) ? static_cast<char32_t>(code) : U' ';
    double x = 0, y = 0;
    if (api.FPDFText_GetCharOrigin(t, i, &x, &y)) c.baseline = y;
    c.font_size = api.FPDFText_GetFontSize(t, i);
    fpdf::Matrix m{};
    if (api.FPDFText_GetMatrix(t, i, &m)) c.effective_size = c.font_size * m.d;
    c.font = font_name(api, t, i);
    chars.push_back(std::move(c));
  }
  return chars;
}

// Calls `each(line)` for the lines of a page's characters grouped by baseline.
template <class Each>
void for_each_line(std::span<const ScanChar> chars, SizeOf size_of, Each each) {
  for (auto [begin, end] : baseline_lines(chars, size_of)) each(chars.subspan(begin, end - begin));
}

// --- artwork ---

std::optional<Extent> bounds(const Api& api, fpdf::Object object) {
  float left = 0, bottom = 0, right = 0, top = 0;
  if (!api.FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top)) return std::nullopt;
  const float xs[] = {left, right}, ys[] = {bottom, top};
  return extent_of(xs, ys);
}

// Images are often turned or sheared: their four corners bound them more tightly.
std::optional<Extent> rotated_bounds(const Api& api, fpdf::Object object) {
  fpdf::QuadPoints q{};
  if (!api.FPDFPageObj_GetRotatedBounds(object, &q)) return std::nullopt;
  const float xs[] = {q.x1, q.x2, q.x3, q.x4}, ys[] = {q.y1, q.y2, q.y3, q.y4};
  return extent_of(xs, ys);
}

std::vector<DrawnObject> drawn_objects(const Page& page) {
  const Api& api = page.api();
  const int n = api.FPDFPage_CountObjects(page.handle());
  std::vector<DrawnObject> out;
  for (int i = 0; i < n; ++i) {
    const fpdf::Object object = api.FPDFPage_GetObject(page.handle(), i);
    if (!object) continue;
    switch (api.FPDFPageObj_GetType(object)) {
      case kObjectPath: out.push_back({DrawnObject::Kind::path, bounds(api, object)}); break;
      case kObjectImage: out.push_back({DrawnObject::Kind::image, rotated_bounds(api, object)}); break;
      case kObjectForm: out.push_back({DrawnObject::Kind::form, bounds(api, object)}); break;
      default: break;  // text, shading and what the engine does not know draw no artwork
    }
  }
  return out;
}

// --- pages ---

void scan_lines(const Api& api, const TextPage& text, uint32_t number, bool& want_bold, HeadingSignals& signals) {
  const auto chars = scan_chars(api, text);
  if (want_bold) {
    for_each_line(chars, SizeOf::font, [&](std::span<const ScanChar> line) {
      if (auto t = bold_line(line))
        signals.bold_lines.emplace_back(number, std::move(*t));
      else if (auto head = bold_start(line))
        signals.bold_starts.emplace_back(number, std::move(*head));
    });
    want_bold = signals.bold_lines.size() <= kEnoughBoldLines;
  }
  for_each_line(chars, SizeOf::effective, [&](std::span<const ScanChar> line) {
    if (auto f = line_font(line)) signals.line_fonts.emplace_back(number, std::move(*f));
  });
}

// --- text repair ---

// The lines get the document's own ligature repair and their line-end hyphens settled with
// its lexicon; fonts and outline titles stay as the engine gave them.
void repair_texts(std::vector<std::string> texts, const ligatures::Repair& repair, HeadingSignals& signals) {
  for (auto& [page, text] : signals.bold_lines) text = repair.apply(text);
  for (auto& [page, text] : signals.bold_starts) text = repair.apply(text);
  for (auto& [page, font] : signals.line_fonts) font.text = repair.apply(font.text);
  for (auto& text : texts) text = repair.apply(text);
  soft_hyphen::heal_signals(soft_hyphen::Lexicon::from_texts(texts), signals);
}

// --- links ---

std::optional<OrcidLink> orcid_link(const Document& doc, fpdf::Link link, uint32_t page, float width, float height) {
  const Api& api = doc.api();
  const fpdf::Action action = api.FPDFLink_GetAction(link);
  if (!action || api.FPDFAction_GetType(action) != kActionUri) return std::nullopt;
  const std::string uri = until_nul(engine_bytes([&](void* buffer, unsigned long length) {
    return api.FPDFAction_GetURIPath(doc.handle(), action, buffer, length);
  }));
  if (u::to_lower(uri).find(openalex::kOrcidHost) == std::string::npos) return std::nullopt;
  auto id = openalex::normalize_orcid(uri);
  if (!id) return std::nullopt;
  fpdf::RectF r{};
  if (!api.FPDFLink_GetAnnotRect(link, &r)) return std::nullopt;
  const LinkBox box = link_box(r.left, r.top, r.right, r.bottom, width, height);
  return OrcidLink{std::move(*id), page, box.l, box.t, box.w, box.h};
}

// --- JSON ---

Json to_json(const Box& b) { return Json::array({u::f32(b.left), u::f32(b.top), u::f32(b.right), u::f32(b.bottom)}); }

Json to_json(const std::vector<Box>& boxes) {
  Json a = Json::array();
  for (const auto& b : boxes) a.push_back(to_json(b));
  return a;
}

}  // namespace

SignalScan::SignalScan(const Document& doc) : doc_(doc) { signals_.outline = outline_of(doc); }

void SignalScan::add(const Page& page, const TextPage* text) {
  if (stopped_) return;
  const uint32_t number = ++next_;
  if (text) scan_lines(doc_.api(), *text, number, want_bold_, signals_);
  if (auto art = artwork_of(drawn_objects(page), page.width(), page.height(), page.rotation()))
    signals_.artwork.emplace_back(number, std::move(*art));
}

HeadingSignals SignalScan::finish(std::vector<std::string> texts, const ligatures::Repair& repair) {
  stopped_ = true;
  repair_texts(std::move(texts), repair, signals_);
  return std::move(signals_);
}

std::vector<OrcidLink> page_orcid_links(const Document& doc, const Page& page, uint32_t index) {
  std::vector<OrcidLink> out;
  const float width = page.width(), height = page.height();
  int position = 0;
  fpdf::Link link = nullptr;
  while (doc.api().FPDFLink_Enumerate(page.handle(), &position, &link))
    if (auto found = orcid_link(doc, link, index + 1, width, height)) out.push_back(std::move(*found));
  return out;
}

std::vector<OrcidLink> orcid_links(const Document& doc, uint32_t limit) {
  std::vector<OrcidLink> out;
  const uint32_t n = std::min<uint32_t>(limit, doc.page_count());
  for (uint32_t i = 0; i < n; ++i) {
    auto page = Page::open(doc, static_cast<uint16_t>(i));
    if (!page) break;
    std::ranges::move(page_orcid_links(doc, *page, i), std::back_inserter(out));
  }
  return out;
}

HeadingSignals heading_signals(ByteView pdf) {
  auto doc = OpenDocument::open(Bytes(pdf.begin(), pdf.end()));
  return doc ? doc->heading_signals() : HeadingSignals{};
}

std::vector<OrcidLink> orcid_links(ByteView pdf, uint32_t limit) {
  auto doc = OpenDocument::open(Bytes(pdf.begin(), pdf.end()));
  return doc ? doc->orcid_links(limit) : std::vector<OrcidLink>{};
}

bool carries_artwork(const Artwork& art) { return art.image_area >= 0.04f || art.paths >= 30; }

std::vector<uint32_t> artwork_pages(const std::vector<std::pair<uint32_t, Artwork>>& artwork) {
  std::vector<uint32_t> out;
  for (const auto& [page, art] : artwork)
    if (carries_artwork(art)) out.push_back(page);
  return out;
}

Json to_json(const std::vector<std::pair<uint32_t, Artwork>>& artwork) {
  Json out = Json::array();
  for (const auto& [page, a] : artwork)
    out.push_back({{"page", page},
                   {"regions", to_json(a.regions)},
                   {"marks", to_json(a.marks)},
                   {"image_area", u::f32(a.image_area)},
                   {"paths", a.paths}});
  return out;
}

Json to_json(const HeadingSignals& s) {
  Json outline = Json::array(), bold = Json::array(), starts = Json::array(), fonts = Json::array();
  for (const auto& e : s.outline) outline.push_back({{"title", e.title}, {"page", e.page}, {"depth", e.depth}});
  for (const auto& [page, text] : s.bold_lines) bold.push_back({{"page", page}, {"text", text}});
  for (const auto& [page, text] : s.bold_starts) starts.push_back({{"page", page}, {"text", text}});
  for (const auto& [page, f] : s.line_fonts)
    fonts.push_back({{"page", page}, {"text", f.text}, {"font", f.font}, {"size", u::f32(f.size)}, {"bold", f.bold}});
  return {{"outline", outline}, {"bold_lines", bold}, {"bold_starts", starts}, {"line_fonts", fonts}, {"artwork", to_json(s.artwork)}};
}

Json to_json(const std::vector<OrcidLink>& links) {
  Json a = Json::array();
  for (const auto& l : links)
    a.push_back({{"orcid", l.orcid},
                 {"page", l.page},
                 {"l", u::f32(l.l)},
                 {"t", u::f32(l.t)},
                 {"w", u::f32(l.w)},
                 {"h", u::f32(l.h)}});
  return a;
}

}  // namespace vantorel::pdf
