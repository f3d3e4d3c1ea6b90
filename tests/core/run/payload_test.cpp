// The counts payload: the seven counts in their keys, null keywords until the keywords
// stage, and the "keywords" tile that stage adds.
#include <gtest/gtest.h>

#include "run/payload.h"
#include "util/json.h"

namespace vantorel::payload {
namespace {

// `Counts` fills its seven fields in key order, from abstractWords through authors. `true` maps to
// authorsPending, 12 to pagesRead and 0 to pagesTotal.
CountsPayload sample(tiles::TileMap tiles = {}) {
  return CountsPayload::build("A trial", structure::Counts{1, 2, 3, 4, 5, 6, 7}, true, 12, 0, "Abstract text.",
                              "Body text.", std::move(tiles));
}

TEST(payload_counts, CarriesTheSevenCountsAndNullKeywordsBeforeTheKeywordsStage) {
  // Before the keywords stage, "keywords" is JSON null and not an empty array.
  EXPECT_EQ(to_json(sample()), (Json{{"title", "A trial"},
                                     {"abstractWords", 1},
                                     {"bodyWords", 2},
                                     {"references", 3},
                                     {"displayItems", 4},
                                     {"tables", 5},
                                     {"figures", 6},
                                     {"authors", 7},
                                     {"keywords", nullptr},
                                     {"authorsPending", true},
                                     {"pagesRead", 12},
                                     {"pagesTotal", 0},
                                     {"abstractText", "Abstract text."},
                                     {"bodyText", "Body text."},
                                     {"tiles", Json::object()}}));
}

// An empty `keywords` means the reading did not run. `label_found` says whether a printed keyword
// label was seen.
struct KeywordsCase {
  const char* name;
  std::optional<std::vector<keywords_llm::Keyword>> keywords;
  bool label_found;
  const char* tile;  // the JSON of the "keywords" tile
};

// This names each case by `name` in test output.
void PrintTo(const KeywordsCase& c, std::ostream* os) { *os << c.name; }

class payload_keywords : public testing::TestWithParam<KeywordsCase> {};

TEST_P(payload_keywords, SetsTheListAndItsTile) {
  const auto& c = GetParam();
  // The stale keywords tile must be replaced while the body tile stays. The tile count therefore
  // stays at 2.
  tiles::TileMap tiles{{"body", tiles::TileState::verified()},
                       {"keywords", tiles::TileState::review("stale", "An earlier tile.")}};
  Json j = to_json(CountsPayload::with_keywords(sample(tiles), c.keywords, c.label_found));
  // After the stage, a reading that did not run gives an empty array and not null.
  EXPECT_EQ(j["keywords"], keywords_llm::to_json(c.keywords.value_or(std::vector<keywords_llm::Keyword>{})));
  EXPECT_EQ(j["tiles"]["keywords"], Json::parse(c.tile));
  EXPECT_EQ(j["tiles"]["body"], (Json{{"state", "verified"}}));
  EXPECT_EQ(j["tiles"].size(), 2u);
}

const std::vector<keywords_llm::Keyword> kThree = {
    {"sleep", "Keywords: sleep; shift work; nurses", types::Anchor{0.1f, 0.5f, 0.05f, 0.01f}, 2},
    {"shift work", "", std::nullopt, 2},
    {"nurses", "", std::nullopt, 2}};
const std::vector<keywords_llm::Keyword> kNone;

// A non-empty list is verified whether a label was seen or not. An empty list gives "not-read"
// when a label exists and "none-printed" when none does.
INSTANTIATE_TEST_SUITE_P(
    cases, payload_keywords,
    testing::Values(KeywordsCase{"Listed", kThree, false, R"({"state":"verified"})"},
                    KeywordsCase{"ListedWithLabel", kThree, true, R"({"state":"verified"})"},
                    KeywordsCase{"LabelButNoneRead", kNone, true,
                                 R"({"state":"unavailable","reason":"keywords.not-read",
                                     "note":"A keyword list is printed, but its keywords could not be read."})"},
                    KeywordsCase{"NothingPrinted", kNone, false,
                                 R"({"state":"unavailable","reason":"keywords.none-printed",
                                     "note":"No keyword list was found on the first pages."})"},
                    // A reading that did not run must not say that nothing is printed.
                    KeywordsCase{"NotRead", std::nullopt, false,
                                 R"({"state":"unavailable","reason":"keywords.not-read",
                                     "note":"The keywords were not read, so whether a keyword list is printed is not known."})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The anchor's floats widen to doubles, so 0.1f prints as 0.10000000149011612. Keys come out
// sorted. A keyword with no anchor and an empty line carries only "text" and "page".
TEST(payload_keywords, AKeywordLeavesOutItsPlaceUntilPlaced) {
  auto list = keywords_llm::to_json(kThree);
  EXPECT_EQ(util::dump(list[0]),
            R"({"at":{"h":0.009999999776482582,"l":0.10000000149011612,"t":0.5,"w":0.05000000074505806},)"
            R"("line":"Keywords: sleep; shift work; nurses","page":2,"text":"sleep"})");
  EXPECT_EQ(list[1], (Json{{"text", "shift work"}, {"page", 2}}));
}

}  // namespace
}  // namespace vantorel::payload
