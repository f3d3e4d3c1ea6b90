#include "pagestore.h"

#include <algorithm>

#include "pdf/intake.h"
#include "threads.h"
#include "util/base64.h"
#include "util/diag.h"
#include "util/numbers.h"

namespace vantorel::pagestore {
namespace {

constexpr std::string_view kPngSuffix = ".png";

// The pixel width from the header of a PNG, or none when the bytes are no PNG.
std::optional<uint32_t> png_width(const Bytes& png) {
  if (png.size() < 24 || png[1] != 'P' || png[2] != 'N' || png[3] != 'G') return std::nullopt;
  return uint32_t{png[16]} << 24 | uint32_t{png[17]} << 16 | uint32_t{png[18]} << 8 | uint32_t{png[19]};
}

// A base this wide serves the wanted width: nothing is scaled down, and a base short
// of it by at most a twentieth of its own width is close enough. A width of 0 is a
// damaged header; rendering from it would need an infinite scale.
bool base_serves(uint32_t width, uint32_t wanted) {
  return width == 0 || uint64_t{wanted} <= uint64_t{width} + width / 20;
}

[[nodiscard]] Result<Bytes> render_with_pdfium(const Bytes& pdf, uint32_t page, float scale) {
  return pdf::render_page_png(pdf, page, scale);
}

scheme::Response not_found() { return scheme::Response{404, {}, {}}; }

}  // namespace

uint64_t Store::begin(Bytes pdf, float scale) {
  std::lock_guard lock(mu_);
  ++generation_;
  pages_.clear();
  document_ = std::make_shared<const Bytes>(std::move(pdf));
  scale_ = scale;
  sized_cache_.clear();
  return generation_;
}

void Store::put(uint64_t generation, uint32_t page, Bytes png) {
  std::lock_guard lock(mu_);
  if (generation == generation_) pages_[page] = std::move(png);
}

std::optional<Bytes> Store::get(uint64_t generation, uint32_t page) const {
  std::lock_guard lock(mu_);
  if (generation != generation_) return std::nullopt;
  auto it = pages_.find(page);
  if (it == pages_.end()) return std::nullopt;
  return it->second;
}

std::optional<Bytes> Store::get_sized(uint64_t generation, uint32_t page, std::optional<uint32_t> wanted) {
  auto base = get(generation, page);
  if (!base || !wanted) return base;
  auto width = png_width(*base);
  if (!width) return std::nullopt;
  if (base_serves(*width, *wanted)) return base;
  const uint32_t bucket = width_bucket(*wanted);

  std::shared_ptr<const Bytes> document;
  float scale = 0;
  {
    std::lock_guard lock(mu_);
    // A generation that began since the base was read owns the cache and the document now.
    if (generation != generation_ || !document_) return std::nullopt;
    auto hit = std::find_if(sized_cache_.begin(), sized_cache_.end(),
                            [&](const Sized& s) { return s.page == page && s.width == bucket; });
    if (hit != sized_cache_.end()) return hit->png;
    document = document_;
    scale = scale_;
  }
  auto png = render_(*document, page, scale * static_cast<float>(bucket) / static_cast<float>(*width));
  if (!png) return std::nullopt;

  std::lock_guard lock(mu_);
  if (generation == generation_) {
    sized_cache_.push_back(Sized{page, bucket, *png});
    if (sized_cache_.size() > kSizedCacheLimit) sized_cache_.pop_front();
  }
  return std::move(*png);
}

uint64_t Store::generation() const {
  std::lock_guard lock(mu_);
  return generation_;
}

Store& store() {
  static auto* s = new Store(render_with_pdfium);  // never destroyed: detached requests may use it at exit
  return *s;
}

uint64_t begin(Bytes pdf, float scale) { return store().begin(std::move(pdf), scale); }

void put(uint64_t generation, uint32_t page, Bytes png) { store().put(generation, page, std::move(png)); }

uint64_t generation() { return store().generation(); }

std::optional<std::pair<uint64_t, uint32_t>> parse_path(std::string_view path) {
  path.remove_prefix(std::min(path.find_first_not_of('/'), path.size()));
  const size_t slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto generation = util::parse_u64(path.substr(0, slash));
  std::string_view file = path.substr(slash + 1);
  if (!generation || file.find('/') != std::string_view::npos || !file.ends_with(kPngSuffix)) return std::nullopt;
  auto page = util::parse_u32(file.substr(0, file.size() - kPngSuffix.size()));
  if (!page) return std::nullopt;
  return std::pair{*generation, *page};
}

std::optional<uint32_t> parse_width(std::string_view query) {
  constexpr std::string_view kKey = "w=";
  while (true) {
    const size_t amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    if (part.starts_with(kKey)) {
      if (auto width = util::parse_u32(part.substr(kKey.size()))) {
        if (*width == 0) return std::nullopt;
        return width;
      }
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

uint32_t width_bucket(uint32_t wanted) {
  const uint32_t b = std::min(wanted, kMaxWidth) + 255;
  return b >= kMaxWidth ? kMaxWidth : b / 256 * 256;
}

scheme::Response respond(Store& store, std::string_view path, std::string_view query) {
  auto at = parse_path(path);
  if (!at) return not_found();
  auto png = store.get_sized(at->first, at->second, parse_width(query));
  if (!png) return not_found();
  return scheme::Response{200, {{"Content-Type", "image/png"}, {"Cache-Control", "no-store"}}, std::move(*png)};
}

void handle_request(scheme::Request request, scheme::Responder responder) {
  threads::spawn_detached("page request", [request = std::move(request), responder = std::move(responder)] {
    scheme::Response response = not_found();
    try {
      response = respond(store(), request.path, request.query);
    } catch (...) {  // the request must be finished all the same
      diag::line("pagestore", "page request failed: " + threads::current_exception_text());
    }
    responder(std::move(response));
  });
}

std::optional<std::string> page_data_url(uint64_t generation, uint32_t page) {
  auto png = store().get(generation, page);
  if (!png) return std::nullopt;
  return "data:image/png;base64," + util::base64_encode(png->data(), png->size());
}

}  // namespace vantorel::pagestore
