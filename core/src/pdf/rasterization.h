#pragma once
// One run's pages rendered beside its reading. The render workers start at once; a thread
// of its own takes their pages in page order (rendering in-process the pages no worker gave)
// and hands each to the sink there, while the calling thread reads every page's text layer.
// The two share the open document through its lock, never using the engine at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pdf/intake.h"
#include "pdf/open_document.h"
#include "pdf/page.h"
#include "util/result.h"

namespace vantorel::pdf {

namespace render_pool {
class Pool;
}

class Rasterization {
 public:
  // Runs on the rendering thread once the last page went to the sink, when every page the
  // text pass read was rendered, with the rendered pages.
  using Done = std::function<void(const std::vector<PageImage>& images)>;

  // Renders the first min(limit, page count) pages of `doc`, which must outlive it.
  Rasterization(OpenDocument& doc, uint32_t limit, float scale, PageSink sink, Cancelled cancelled = {},
                Done done = {});
  Rasterization(const Rasterization&) = delete;
  Rasterization& operator=(const Rasterization&) = delete;
  // Ends the rendering at once and waits for its thread.
  ~Rasterization();

  // The text pass, on the calling thread; called once. Every page that opens, with the text
  // and runs its rendered page will carry, the size its image will have and no image; soft
  // hyphens settled over them all.
  std::vector<PageImage> read();
  // Waits for the last page: what `rasterize_bytes_streaming` returns. An exception the
  // sink threw is thrown here. The caller may move the pages out.
  Result<std::vector<PageImage>>& images();
  // Whether the rendered pages are the pages `read` gave, of the same sizes (waits).
  bool as_read();
  // True as soon as a page the text pass read could not be rendered: a reading of the pages
  // as read is then not wanted (does not wait).
  bool left_out() const { return left_out_; }

 private:
  struct Record {
    std::optional<std::string> unopened;  // the error of a page that could not be opened
    PageImage page;                       // without its image
  };
  void render();
  [[nodiscard]] Result<std::vector<PageImage>> render_all();
  // False when the rasterization was abandoned while it waited.
  bool wait_for(uint32_t index);
  void publish(uint32_t index, Record record);

  OpenDocument& doc_;
  const uint32_t count_;
  const float scale_;
  PageSink sink_;
  Cancelled cancelled_;
  Done done_;
  std::unique_ptr<render_pool::Pool> pool_;
  std::atomic<bool> abandoned_ = false;
  std::atomic<bool> left_out_ = false;

  std::mutex mutex_;
  std::condition_variable published_;
  uint32_t ready_ = 0;  // records published, in page order
  std::vector<Record> records_;

  // Set by the rendering thread before it ends.
  std::optional<Result<std::vector<PageImage>>> result_;
  std::exception_ptr thrown_;
  bool as_read_ = false;
  std::thread thread_;
};

}  // namespace vantorel::pdf
