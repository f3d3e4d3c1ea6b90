#include "pdf/rasterization.h"

#include <fmt/format.h>

#include <chrono>

#include "pdf/binding.h"
#include "pdf/ligatures/ligatures.h"
#include "pdf/open_document_state.h"
#include "pdf/render.h"
#include "pdf/render_pool.h"
#include "pdf/soft_hyphen.h"
#include "pdf/text.h"
#include "util/diag.h"

namespace vantorel::pdf {
namespace {

std::unique_ptr<render_pool::Pool> start_pool(ByteView pdf, float scale, uint32_t pages) {
  const unsigned workers = render_pool::worker_count(pages);
  auto program = render_pool::worker_program();
  if (workers == 0 || !program) return nullptr;
  render_pool::Options options{.program = std::move(*program),
                               .workers = workers,
                               .memory_limit = render_pool::memory_limit(workers)};
  return render_pool::Pool::start(pdf, scale, pages, std::move(options));
}

template <class Records>
bool same_pages(const Records& records, const std::vector<PageImage>& images) {
  auto image = images.begin();
  for (const auto& r : records) {
    if (r.unopened) continue;
    if (image == images.end() || image->page != r.page.page || image->width != r.page.width ||
        image->height != r.page.height)
      return false;
    ++image;
  }
  return image == images.end();
}

void settle(std::vector<PageImage>& images) {
  std::vector<soft_hyphen::PageText> pages;
  pages.reserve(images.size());
  for (auto& im : images) pages.push_back({&im.text, &im.runs});
  soft_hyphen::settle_pages(pages);
}

}  // namespace

Rasterization::Rasterization(OpenDocument& doc, uint32_t limit, float scale, PageSink sink, Cancelled cancelled,
                             Done done)
    : doc_(doc),
      count_(doc.in_reach(limit)),
      scale_(scale),
      sink_(std::move(sink)),
      cancelled_(std::move(cancelled)),
      done_(std::move(done)),
      // The workers render while this process reads the text of every page.
      pool_(start_pool(doc.bytes(), scale, count_)),
      records_(count_) {
  thread_ = std::thread([this] { render(); });
}

Rasterization::~Rasterization() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  published_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Rasterization::publish(uint32_t index, Record record) {
  {
    std::lock_guard lock(mutex_);
    records_[index] = std::move(record);
    ready_ = index + 1;
  }
  published_.notify_all();
}

bool Rasterization::wait_for(uint32_t index) {
  std::unique_lock lock(mutex_);
  // The workers are kept busy while the text pass has not reached the page yet.
  constexpr std::chrono::milliseconds kSlice{5};
  while (ready_ <= index && !abandoned_) {
    if (pool_) {
      lock.unlock();
      pool_->pump();
      lock.lock();
    }
    published_.wait_for(lock, kSlice, [&] { return ready_ > index || abandoned_; });
  }
  return ready_ > index;
}

std::vector<PageImage> Rasterization::read() {
  auto& state = *doc_.state_;
  // Each page and its text layer stay open from the plain-text pass to the page's runs.
  std::vector<std::optional<OpenDocument::OpenPage>> open(count_);
  std::vector<std::optional<std::string>> unopened(count_);
  const ligatures::Repair* repair = nullptr;
  {
    Binding::Use use(state.binding);
    state.rasterized = true;
    if (!state.signals && !state.scan) state.scan.emplace(state.doc);
    for (uint32_t i = 0; i < count_; ++i) {
      if (auto page = doc_.take_page(i))
        open[i].emplace(std::move(*page));
      else
        unopened[i] = page.error();
    }
    // The model must know every page before the first one is repaired.
    repair = &doc_.repair(count_);
  }
  std::vector<PageImage> out;
  out.reserve(count_);
  for (uint32_t i = 0; i < count_; ++i) {
    // One page at a time, so that pages the workers could not give are rendered meanwhile.
    Binding::Use use(state.binding);
    const auto& fix = *repair;
    Record record;
    if (open[i]) {
      const Page& p = open[i]->page;
      const TextPage* text = open[i]->text ? &*open[i]->text : nullptr;
      record.page.page = i + 1;
      if (auto size = pixel_size(scale_, p.width(), p.height())) {
        record.page.width = size->width;
        record.page.height = size->height;
      }
      if (text) {
        record.page.text = *state.raw[i];
        record.page.runs = extract_runs(p.api(), *text, p.rotation(), p.width(), p.height());
      }
      fix.apply_page(record.page.text, record.page.runs);
      doc_.read_beside(i, p, text);
      open[i].reset();
      out.push_back(record.page);
    } else {
      record.unopened = std::move(unopened[i]);
      if (state.scan) state.scan->stop();
    }
    publish(i, std::move(record));
  }
  settle(out);
  return out;
}

void Rasterization::render() {
  try {
    auto images = render_all();
    if (images) {
      as_read_ = same_pages(records_, *images);
    }
    // The reading's events go out before the workers are ended, which takes a while.
    if (images && as_read_ && done_) done_(*images);
    pool_.reset();
    result_ = std::move(images);
  } catch (...) {
    thrown_ = std::current_exception();
    result_ = fail("the rendering stopped on an internal error");
  }
  pool_.reset();
}

// A page that cannot be read costs that page only; the error ends the rendering only when
// no page at all could be read.
Result<std::vector<PageImage>> Rasterization::render_all() {
  auto stopped = [this] { return abandoned_ || (cancelled_ && cancelled_()); };
  std::vector<PageImage> images;
  images.reserve(count_);
  std::optional<std::string> first_error;
  for (uint32_t i = 0; i < count_; ++i) {
    if (stopped()) return fail(kCancelled);
    std::optional<Result<RenderedPage>> rendered;
    if (pool_) rendered = pool_->take(i, stopped);
    if (stopped() || !wait_for(i)) return fail(kCancelled);
    const Record& record = records_[i];
    if (record.unopened) {
      rendered = fail(*record.unopened);
    } else if (!rendered) {
      Binding::Use use(doc_.state_->binding);
      rendered = render_page(doc_.state_->doc, static_cast<uint16_t>(i), scale_);
    }
    if (!*rendered) {
      if (!record.unopened) left_out_ = true;
      diag::line("pdf", fmt::format("page {} left out: {}", i + 1, rendered->error()));
      if (!first_error) first_error = rendered->error();
      continue;
    }
    PageImage image = record.page;
    image.png = std::move((*rendered)->png);
    image.width = (*rendered)->width;
    image.height = (*rendered)->height;
    if (sink_) sink_(image, count_);
    images.push_back(std::move(image));
  }
  if (images.empty() && first_error) return fail(*first_error);
  settle(images);
  return images;
}

Result<std::vector<PageImage>>& Rasterization::images() {
  if (thread_.joinable()) thread_.join();
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
  return *result_;
}

bool Rasterization::as_read() {
  images();
  return as_read_;
}

}  // namespace vantorel::pdf
