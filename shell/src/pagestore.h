#pragma once
// The process-wide store of the current run's page images, served through "vtpage".
// Each run or re-open begins a generation; images of older generations stop
// resolving at that moment. Wider images than the stored ones are re-rendered into
// width buckets and kept in a small first-in-first-out cache.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scheme.h"
#include "util/result.h"

namespace vantorel::pagestore {

using Bytes = std::vector<uint8_t>;
// Renders one page (from 1) of a PDF at a scale in pixels per PDF point.
using Renderer = std::function<Result<Bytes>(const Bytes& pdf, uint32_t page, float scale)>;

inline constexpr size_t kSizedCacheLimit = 24;
inline constexpr uint32_t kMaxWidth = 4096;

class Store {
 public:
  explicit Store(Renderer render) : render_(std::move(render)) {}

  // Starts a new generation for this PDF and scale; images of older ones are dropped.
  uint64_t begin(Bytes pdf, float scale);
  // Keeps the image only while its generation is current.
  void put(uint64_t generation, uint32_t page, Bytes png);
  std::optional<Bytes> get(uint64_t generation, uint32_t page) const;
  // The stored image, or a rendering at least about `wanted` pixels wide. The
  // rendering runs outside the lock, so a new generation may begin meanwhile.
  std::optional<Bytes> get_sized(uint64_t generation, uint32_t page, std::optional<uint32_t> wanted);
  uint64_t generation() const;

 private:
  struct Sized {
    uint32_t page;
    uint32_t width;  // a width bucket
    Bytes png;
  };

  const Renderer render_;
  mutable std::mutex mu_;
  uint64_t generation_ = 0;
  std::map<uint32_t, Bytes> pages_;
  std::shared_ptr<const Bytes> document_;
  float scale_ = 0;
  std::deque<Sized> sized_cache_;  // oldest first
};

// The process's store, rendering through the PDF intake.
Store& store();
uint64_t begin(Bytes pdf, float scale);
void put(uint64_t generation, uint32_t page, Bytes png);
uint64_t generation();

// "/{generation}/{page}.png" after any number of leading "/".
std::optional<std::pair<uint64_t, uint32_t>> parse_path(std::string_view path);
// The first "w={n}" part of the query that parses; none for 0.
std::optional<uint32_t> parse_width(std::string_view query);
// The wanted width rounded up to a multiple of 256, at most 4096.
uint32_t width_bucket(uint32_t wanted);

// The answer to one "vtpage" request: the PNG with status 200, or 404 with nothing.
scheme::Response respond(Store& store, std::string_view path, std::string_view query);
// Answers one "vtpage" request from a thread of its own.
void handle_request(scheme::Request request, scheme::Responder respond);

// "data:image/png;base64,…" of the stored image, or none for an unknown generation or page.
std::optional<std::string> page_data_url(uint64_t generation, uint32_t page);

}  // namespace vantorel::pagestore
