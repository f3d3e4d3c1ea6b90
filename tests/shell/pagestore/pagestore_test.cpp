// The page-image store: generations, width buckets re-rendered outside the lock, the
// first-in-first-out cache, the "vtpage" paths and queries, and the request answers.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "fixtures.h"
#include "host.h"
#include "pagestore.h"
#include "pdf/intake.h"
#include "util/base64.h"

namespace vantorel::pagestore {
namespace {

using namespace std::chrono_literals;

// The first 24 bytes of a PNG: signature, IHDR length and type, width, height; `tag`
// tells images apart.
Bytes png_header(uint32_t width, uint8_t tag = 0) {
  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(width >> shift));
  b.insert(b.end(), {0, 0, 4, 0, tag});
  return b;
}

uint32_t header_width(const Bytes& png) {
  return png.size() < 20 ? 0 : uint32_t{png[16]} << 24 | uint32_t{png[17]} << 16 | uint32_t{png[18]} << 8 | png[19];
}

// A store whose renderer records its calls and answers a header of the bucket it was asked for.
struct Recorded {
  struct Call {
    uint32_t page;
    float scale;
  };
  std::mutex mu;
  std::vector<Call> calls;
  std::function<void()> during;  // runs inside a rendering, when set

  Store store() {
    return Store([this](const Bytes&, uint32_t page, float scale) -> Result<Bytes> {
      {
        std::lock_guard lock(mu);
        calls.push_back({page, scale});
      }
      if (during) during();
      return png_header(9999, static_cast<uint8_t>(page));
    });
  }
  size_t count() {
    std::lock_guard lock(mu);
    return calls.size();
  }
};

struct PathCase {
  const char* path;
  std::optional<std::pair<uint64_t, uint32_t>> want;
};

TEST(pagestore_paths, ParseGenerationAndPage) {
  using P = std::pair<uint64_t, uint32_t>;
  const PathCase cases[] = {
      {"/3/1.png", P{3, 1}},
      {"//3/1.png", P{3, 1}},
      {"3/1.png", P{3, 1}},
      {"/3/+1.png", P{3, 1}},
      {"/3/01.png", P{3, 1}},
      {"/+3/1.png", P{3, 1}},
      {"/18446744073709551615/4294967295.png", P{UINT64_MAX, UINT32_MAX}},
      {"/18446744073709551616/1.png", std::nullopt},
      {"/3/4294967296.png", std::nullopt},
      {"/3/1.png/", std::nullopt},
      {"/3/1.jpg", std::nullopt},
      {"/3/.png", std::nullopt},
      {"/3/+.png", std::nullopt},
      {"/x/1.png", std::nullopt},
      {"/-3/1.png", std::nullopt},
      {"/3/1/2.png", std::nullopt},
      {"/3/1.PNG", std::nullopt},
      {"/3", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_path(c.path), c.want) << c.path;
}

TEST(pagestore_paths, TheWidthIsTheFirstWPartThatParses) {
  struct Case {
    const char* query;
    std::optional<uint32_t> want;
  } cases[] = {
      {"", std::nullopt},          {"w=1300", 1300},    {"x=1&w=1300", 1300},     {"w=abc&w=700", 700},
      {"w=&w=+700", 700},          {"w=0", std::nullopt}, {"w=0&w=5", std::nullopt}, {"w=abc", std::nullopt},
      {"ww=5", std::nullopt},      {"w=-5", std::nullopt}, {"w=4294967296", std::nullopt}, {"w=5&w=6", 5},
      {"a&&w=9", 9},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_width(c.query), c.want) << c.query;
}

TEST(pagestore_paths, BucketsAreMultiplesOf256UpTo4096) {
  const std::pair<uint32_t, uint32_t> cases[] = {{1, 256},     {1000, 1024}, {1024, 1024}, {1025, 1280},
                                                 {3840, 3840}, {3841, 4096}, {4096, 4096}, {99999, 4096},
                                                 {UINT32_MAX, 4096}};
  for (auto [wanted, bucket] : cases) EXPECT_EQ(width_bucket(wanted), bucket) << wanted;
}

TEST(pagestore_sizes, AWiderQueryRendersItsBucketFromTheScaledScale) {
  Recorded r;
  Store s = r.store();
  uint64_t g = s.begin({'%', 'P'}, 1.5f);
  s.put(g, 1, png_header(1200));

  EXPECT_EQ(s.get_sized(g, 1, std::nullopt), png_header(1200));
  EXPECT_EQ(s.get_sized(g, 1, 1260u), png_header(1200));  // 1260 <= 1200 + 60: the base
  EXPECT_EQ(r.count(), 0u);

  auto wide = s.get_sized(g, 1, 1300u);
  ASSERT_TRUE(wide);
  ASSERT_EQ(r.count(), 1u);
  EXPECT_EQ(r.calls[0].page, 1u);
  EXPECT_EQ(r.calls[0].scale, 1.5f * 1536.0f / 1200.0f);

  ASSERT_TRUE(s.get_sized(g, 1, 99999u));
  ASSERT_EQ(r.count(), 2u);
  EXPECT_EQ(r.calls[1].scale, 1.5f * 4096.0f / 1200.0f);

  // 1500 falls in the same bucket as 1300: served from the cache.
  EXPECT_EQ(s.get_sized(g, 1, 1500u), wide);
  EXPECT_EQ(r.count(), 2u);
}

TEST(pagestore_sizes, TheBaseMustBeAPngWithAWidth) {
  Recorded r;
  Store s = r.store();
  uint64_t g = s.begin({}, 1.0f);
  const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0xB0, 0, 0, 0, 0, 0};
  Bytes short_png = png_header(1200);
  short_png.resize(23);
  s.put(g, 1, gif);
  s.put(g, 2, short_png);
  s.put(g, 3, png_header(0));

  EXPECT_EQ(s.get_sized(g, 1, std::nullopt), gif);  // served as stored when no width is asked
  EXPECT_EQ(s.get_sized(g, 1, 2000u), std::nullopt);
  EXPECT_EQ(s.get_sized(g, 2, 2000u), std::nullopt);
  // A width that reads 0 would need an infinite scale: the base is served instead.
  EXPECT_EQ(s.get_sized(g, 3, 2000u), png_header(0));
  EXPECT_EQ(r.count(), 0u);
}

TEST(pagestore_sizes, The25thReRenderEvictsTheOldestAndAHitKeepsItsPlace) {
  Recorded r;
  Store s = r.store();
  uint64_t g = s.begin({}, 1.0f);
  for (uint32_t page = 1; page <= 25; ++page) s.put(g, page, png_header(1000));
  for (uint32_t page = 1; page <= 24; ++page) ASSERT_TRUE(s.get_sized(g, page, 2000u));
  ASSERT_EQ(r.count(), 24u);

  ASSERT_TRUE(s.get_sized(g, 1, 2000u));  // a hit: page 1 stays the oldest
  EXPECT_EQ(r.count(), 24u);
  ASSERT_TRUE(s.get_sized(g, 25, 2000u));  // the 25th re-render
  EXPECT_EQ(r.count(), 25u);

  ASSERT_TRUE(s.get_sized(g, 2, 2000u));
  EXPECT_EQ(r.count(), 25u) << "page 2 is still cached";
  ASSERT_TRUE(s.get_sized(g, 1, 2000u));
  EXPECT_EQ(r.count(), 26u) << "page 1 was evicted";
}

TEST(pagestore_generations, AStaleGenerationIsNeitherServedNorCached) {
  Recorded r;
  Store s = r.store();
  EXPECT_EQ(s.get_sized(0, 1, std::nullopt), std::nullopt);  // nothing before the first generation
  uint64_t g = s.begin({}, 1.0f);
  EXPECT_EQ(g, 1u);
  s.put(g, 1, png_header(1000, 1));
  s.put(g, 1, png_header(1000, 2));
  EXPECT_EQ(s.get(g, 1), png_header(1000, 2)) << "a page stored twice keeps the later image";

  // A new generation begins while the page renders: the store's lock must be free
  // meanwhile, and the finished rendering still goes to its caller but not into the cache.
  std::atomic<uint64_t> next{0};
  r.during = [&] {
    auto begun = std::async(std::launch::async, [&] { next = s.begin({}, 1.0f); });
    EXPECT_EQ(begun.wait_for(5s), std::future_status::ready) << "the lock is held while rendering";
  };
  EXPECT_TRUE(s.get_sized(g, 1, 2000u));
  r.during = nullptr;
  ASSERT_EQ(next, g + 1);

  EXPECT_EQ(s.get(g, 1), std::nullopt);
  EXPECT_EQ(s.get_sized(g, 1, std::nullopt), std::nullopt);
  s.put(g, 1, png_header(1000));
  EXPECT_EQ(s.get(next, 1), std::nullopt) << "a put of the older run is dropped";

  s.put(next, 1, png_header(1000));
  ASSERT_TRUE(s.get_sized(next, 1, 2000u));
  EXPECT_EQ(r.count(), 2u) << "the stale rendering was not cached";
}

// --- the process store behind "vtpage" and "page_data_url" ----------------

scheme::Response request(const std::string& path, const std::string& query = "") {
  std::promise<scheme::Response> answer;
  auto got = answer.get_future();
  handle_request(scheme::Request{"GET", path, query, {}}, [&](scheme::Response r) { answer.set_value(std::move(r)); });
  EXPECT_EQ(got.wait_for(30s), std::future_status::ready);
  return got.get();
}

std::string page_url_path(uint64_t generation, uint32_t page) {
  return "/" + std::to_string(generation) + "/" + std::to_string(page) + ".png";
}

class pagestore_requests : public testing::Test {
 protected:
  void SetUp() override {
    pdf_ = test::fixture_bytes("intake-article.pdf");
    auto png = pdf::render_page_png(pdf_, 1, 0.5f);
    ASSERT_TRUE(png) << png.error();
    png_ = std::move(*png);
    generation_ = begin(pdf_, 0.5f);
    put(generation_, 1, png_);
  }
  Bytes pdf_, png_;
  uint64_t generation_ = 0;
};

TEST_F(pagestore_requests, AStoredPageIsServedUntilTheNextGeneration) {
  auto ok = request(page_url_path(generation_, 1));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.headers, (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "image/png"},
                                                                          {"Cache-Control", "no-store"}}));
  EXPECT_EQ(ok.body, png_);
  EXPECT_EQ(request(page_url_path(generation_, 1), "w=0").body, png_);
  EXPECT_EQ(request(page_url_path(generation_, 1), "w=abc").body, png_);

  for (const auto& path : {page_url_path(generation_, 2), page_url_path(generation_ + 1, 1), std::string("/x/1.png")})
    EXPECT_EQ(request(path).status, 404) << path;

  begin(pdf_, 0.5f);
  auto stale = request(page_url_path(generation_, 1));
  EXPECT_EQ(stale.status, 404);
  EXPECT_TRUE(stale.headers.empty());
  EXPECT_TRUE(stale.body.empty());
}

TEST_F(pagestore_requests, AWidthQueryReRendersThePageToItsBucket) {
  const uint32_t base = header_width(png_);
  ASSERT_GT(base, 200u);
  auto wide = request(page_url_path(generation_, 1), "x=1&w=" + std::to_string(base * 2));
  ASSERT_EQ(wide.status, 200);
  const uint32_t bucket = width_bucket(base * 2);
  EXPECT_NEAR(static_cast<double>(header_width(wide.body)), bucket, 1.0);
}

TEST_F(pagestore_requests, ADataUrlHoldsTheStoredImageAndIsNullWhenStale) {
  host::Host host;
  auto url = host.call("page_data_url", Json{{"generation", generation_}, {"page", 1}});
  ASSERT_TRUE(url) << url.error();
  const std::string prefix = "data:image/png;base64,";
  ASSERT_TRUE(url->is_string()) << *url;
  ASSERT_TRUE(url->get<std::string>().starts_with(prefix));
  EXPECT_EQ(util::base64_decode(url->get<std::string>().substr(prefix.size())), png_);

  EXPECT_EQ(host.call("page_data_url", Json{{"generation", generation_}, {"page", 2}}), Json(nullptr));
  begin(pdf_, 0.5f);
  EXPECT_EQ(host.call("page_data_url", Json{{"generation", generation_}, {"page", 1}}), Json(nullptr));
}

}  // namespace
}  // namespace vantorel::pagestore
