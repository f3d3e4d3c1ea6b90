// The authors card rebuilt from a cover sheet's author order, and a first page read from
// its image by the vision model (the stand-in model server answering).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authors/em_cover.h"
#include "loopback.h"
#include "util/png.h"

namespace {

using namespace vantorel;
using nlohmann::json;
using Strings = std::vector<std::string>;

authors::AuthorEntry author(std::string name, Strings affiliations, bool corresp = false) {
  return {std::move(name), std::move(affiliations), std::nullopt, corresp};
}

authors::AuthorUsage card_of(std::vector<authors::AuthorEntry> entries) {
  authors::AuthorUsage card;
  card.authors = std::move(entries);
  card.available = true;
  return card;
}

Strings names(const authors::AuthorUsage& card) {
  Strings out;
  for (const auto& a : card.authors) out.push_back(a.name);
  return out;
}

TEST(EmCoverReconcile, TheSheetOrderWithTheCardsAffiliations) {
  em_cover::EmCover sheet;
  sheet.author_order = {"Ann Lee", "Bo Chen"};
  const auto card = card_of({author("Bo Chen", {"School of B, Town"}), author("Ann Lee", {"Department of A, City"}),
                             author("Cy Dale", {"Institute C"})});
  const auto out = em_cover::reconcile(card, sheet);
  EXPECT_EQ(names(out), (Strings{"Ann Lee", "Bo Chen"}));  // Cy Dale is not on the sheet
  EXPECT_EQ(out.authors[0].affiliations, Strings{"Department of A, City"});
  EXPECT_EQ(out.affiliations, (Strings{"Department of A, City", "School of B, Town"}));
  EXPECT_TRUE(out.available);
  EXPECT_TRUE(out.verified);

  // No order on the sheet: the card as it was.
  const auto same = em_cover::reconcile(card, em_cover::EmCover{});
  EXPECT_EQ(names(same), names(card));
  EXPECT_FALSE(same.verified);
}

TEST(EmCoverReconcile, SurnamesAndTheCorrespondingAuthor) {
  em_cover::EmCover sheet;
  sheet.author_order = {"Jane Doe", "Bo Chen", "Kari Nord"};
  sheet.corresponding_author = "Kari Nord";
  sheet.corresponding_affiliation = "University Hospital";
  sheet.country = "NORWAY";
  const auto card = card_of({
      author("J. Doe", {}),
      author("John Doe", {"Department of D, City"}),
      author("Kari Nord", {"Oslo", "Nordvik Hospital, Oslo"}),
  });
  const auto out = em_cover::reconcile(card, sheet);
  ASSERT_EQ(out.authors.size(), 3u);
  // By surname, the first candidate holding an affiliation.
  EXPECT_EQ(out.authors[0].affiliations, Strings{"Department of D, City"});
  EXPECT_EQ(out.authors[0].name, "Jane Doe");
  // Bo Chen is on no card entry: nothing to carry over, so the card is not verified.
  EXPECT_TRUE(out.authors[1].affiliations.empty());
  EXPECT_FALSE(out.verified);
  // The corresponding author keeps the affiliations that name an institution.
  EXPECT_TRUE(out.authors[2].corresp);
  EXPECT_EQ(out.authors[2].affiliations, Strings{"Nordvik Hospital, Oslo"});

  // Without one, the sheet's affiliation with the country in title case.
  const auto bare = em_cover::reconcile(card_of({author("Kari Nord", {"Oslo"})}), sheet);
  EXPECT_EQ(bare.authors[2].affiliations, Strings{"University Hospital, Norway"});
  sheet.country.clear();
  EXPECT_EQ(em_cover::reconcile(card_of({}), sheet).authors[2].affiliations, Strings{"University Hospital"});
}

// vision_read against the stand-in server, whose image rule answers `rule`.
std::optional<em_cover::Reading> read_with(const json& rule) {
  json r = rule;
  r["image"] = true;
  test::ModelStandin s(json{{"models", {"gemma4:12b"}}, {"chat", {r}}, {"default", {{"reply", "{}"}}}});
  llm::VlmConfig cfg;
  cfg.url = s.url();
  cfg.model = "gemma4:12b";
  cfg.timeout_secs = 5;
  const std::vector<uint8_t> white(4 * 4 * 4, 255);
  const auto png = util::png_encode_rgba(white.data(), 4, 4, 16);
  EXPECT_TRUE(png);
  return png ? em_cover::vision_read(cfg, *png) : std::nullopt;
}

TEST(EmCoverReconcile, VisionReadingDropsRepeatsAndMarksTheCorresponding) {
  auto reading = read_with({{"json",
                             {{"title", "  A trial  "},
                              {"authors", {"Jane Doe, MD", "J Doe", "J. Doe", "Jane Doe-Smith", 7, "Bo Doe"}},
                              {"correspondingAuthor", "Jane Doe"},
                              {"correspondingAffiliation", "University of Oslo"}}}});
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->title, "A trial");
  const auto& card = reading->card;
  EXPECT_EQ(names(card), (Strings{"Jane Doe", "J. Doe", "Jane Doe-Smith", "Bo Doe"}));
  // Every name of the corresponding surname is corresponding; hyphens count here.
  const std::vector<bool> corresp = {card.authors[0].corresp, card.authors[1].corresp, card.authors[2].corresp,
                                     card.authors[3].corresp};
  EXPECT_EQ(corresp, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(card.authors[0].affiliations, Strings{"University of Oslo"});
  EXPECT_TRUE(card.authors[2].affiliations.empty());
  EXPECT_EQ(card.affiliations, Strings{"University of Oslo"});
  EXPECT_TRUE(card.available);
  EXPECT_FALSE(card.verified);
}

TEST(EmCoverReconcile, VisionReadingWithoutNames) {
  auto titled = read_with({{"json", {{"title", "A trial"}, {"authors", json::array()}}}});
  ASSERT_TRUE(titled);
  EXPECT_EQ(titled->title, "A trial");
  EXPECT_TRUE(titled->card.authors.empty());
  EXPECT_FALSE(titled->card.available);
  EXPECT_FALSE(read_with({{"json", {{"title", "A trial"}}}}));
  EXPECT_FALSE(read_with({{"json", {{"title", "A trial"}, {"authors", "Jane Doe"}}}}));
  EXPECT_FALSE(read_with({{"json", {{"title", ""}, {"authors", {"", "  "}}}}}));
  EXPECT_FALSE(read_with({{"status", 500}}));
  EXPECT_FALSE(read_with({{"reply", "no JSON here"}}));
}

}  // namespace
