#pragma once
// One run's PDF, loaded once: its page count, the early texts, the rendered pages and what
// the later stages read beside them all come from the same document, and the plain page
// texts and the ligature model learned from them are read once for all of them. It keeps
// the engine initialised until it goes out of scope but holds the process-wide PDF lock
// only inside each call, so a run can keep it open through its model calls. Not to be
// called from inside another binding on the same thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/intake.h"
#include "pdf/ligatures/ligatures.h"
#include "pdf/page.h"
#include "pdf/signals.h"
#include "util/result.h"

namespace vantorel::pdf {

// What the stages after the rendering read from the document.
struct Readings {
  HeadingSignals signals;
  std::vector<OrcidLink> orcid_links;
  // The word runs of the first pages (index = page - 1); empty where a page or its text
  // layer could not be read.
  std::vector<std::vector<TextRun>> words;
};

class OpenDocument {
 public:
  // The error is the binding's, or `load_prefix` and the engine's text.
  [[nodiscard]] static Result<OpenDocument> open(Bytes pdf, const char* load_prefix = "load PDF bytes failed: ");
  OpenDocument(OpenDocument&&) noexcept;
  OpenDocument& operator=(OpenDocument&&) = delete;
  ~OpenDocument();

  uint16_t page_count() const;
  // The bytes it was opened from.
  ByteView bytes() const;
  // One repaired text per page of the first min(limit, count) pages, soft hyphens settled.
  std::vector<std::string> texts(uint32_t limit);
  // See `rasterize_bytes_streaming`; `Rasterization` renders beside a reading of the pages.
  [[nodiscard]] Result<std::vector<PageImage>> rasterize(uint32_t limit, float scale, const PageSink& sink,
                                                         const Cancelled& cancelled = {});
  HeadingSignals heading_signals();
  // The links of the first min(limit, page count) pages.
  std::vector<OrcidLink> orcid_links(uint32_t limit);
  // See `word_runs`.
  [[nodiscard]] Result<std::vector<TextRun>> word_runs(uint32_t page);
  // See `render_page_png`.
  [[nodiscard]] Result<Bytes> render_page(uint32_t page, float scale);
  // The signals, the ORCID links of the first `orcid_pages` and the words of the first `word_pages`.
  Readings readings(uint32_t orcid_pages, uint32_t word_pages);

 private:
  friend class Rasterization;
  struct State;
  explicit OpenDocument(std::unique_ptr<State> state);
  // The engine's plain texts of the first min(n, count) pages, each read once.
  std::vector<std::string> raw_texts(uint32_t n);
  // The repair learned from the first min(n, count) pages' texts, learned once for each n.
  const ligatures::Repair& repair(uint32_t n);
  uint32_t in_reach(uint32_t limit) const;
  struct OpenPage;
  [[nodiscard]] Result<OpenPage> take_page(uint32_t index);
  // Reads what the later stages need of a page the rasteriser has open.
  void read_beside(uint32_t index, const Page& page, const TextPage* text);

  std::unique_ptr<State> state_;
};

}  // namespace vantorel::pdf
