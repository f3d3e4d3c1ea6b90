// The listed prompt: the page region the model reads with the reader's list, the run-on
// cuts of the list's entries, and the grounding of the listed reading.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "authors/author_llm.h"
#include "env_var.h"
#include "fixtures.h"
#include "loopback.h"

namespace vantorel::author_llm {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;
using List = std::vector<KeyedAffiliation>;

// Three entries whose texts are printed word for word in kPage; the key "a" covers a key that is a
// letter rather than a number.
const List kList = {{"1", "Department of Surgery, University of Oslo, Oslo, Norway"},
                    {"2", "Faculty of Medicine, Bergen"},
                    {"a", "Clinic of Sleep, Tromsø"}};

constexpr std::string_view kPage =
    "A study of sleep\nJane Doe1, John Roe2, Ann Lee3\n1 Department of Surgery, University of Oslo, Oslo, Norway\n"
    "2 Faculty of Medicine, Bergen\na Clinic of Sleep, Tromsø\nAbstract\nWe studied sleep.";

// Reads the whole file in binary mode so the golden prompt compares byte for byte.
std::string file_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The text after "INPUT:\n" of the last request.
std::string region_of(const test::ModelStandin& s) {
  const std::string prompt = s.requests().back()["body"]["messages"][0]["content"];
  // The offset 7 is the length of "INPUT:\n", so the region starts just after the marker.
  return prompt.substr(prompt.find("INPUT:\n") + 7);
}

TEST(AuthorLlmListed, PromptAndRegion) {
  test::ModelStandin s(json{{"models", {"gemma4:12b"}}, {"default", {{"json", {{"list", "yes"}}}}}});
  llm::VlmConfig cfg;
  cfg.url = s.url();
  cfg.model = "gemma4:12b";
  cfg.timeout_secs = 5;

  {
    test::EnvVar debug("AUTHOR_LLM_DEBUG", "1");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(listed_reply(cfg, kPage, kList), json({{"list", "yes"}}));
    // The region (348 characters) is longer than the 188-character page because the reader's list
    // is appended after the page text.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[author_llm listed] region 348 of 188 chars, 3 markers\n");
  }
  EXPECT_EQ(s.requests().back()["body"]["messages"][0]["content"].get<std::string>(),
            file_text(test::fixture_path("golden/listed-prompt.txt")));

  // The head ends with the line in which the 400th byte after the list's line falls.
  std::string page = "Jane Doe1\n1 Faculty of Medicine, Oslo, Norway\n";
  for (int i = 0; i < 8; ++i) page += "line " + std::to_string(i) + std::string(93, '-') + "\n";  // 100 bytes each
  page += "*Correspondence to: Jane Doe\nc1\nc2\nc3\nc4";
  const List one = {{"1", "Faculty of Medicine, Oslo, Norway"}};
  (void)listed_reply(cfg, page, one);
  const std::string region = region_of(s);
  EXPECT_TRUE(region.contains("line 3")) << region;
  EXPECT_FALSE(region.contains("line 4")) << region;
  // After the head, an ellipsis line stands for the skipped text. The correspondence line and the
  // next three lines follow, without c4, and then the labelled list.
  EXPECT_TRUE(region.contains("-\n…\n*Correspondence to: Jane Doe\nc1\nc2\nc3\n[the affiliation list as the reader read it]\n1 Faculty"))
      << region;

  // The list's last words not on the page (read elsewhere): the whole page, and the other label.
  const List elsewhere = {{"1", "Institute of Sleep, Reykjavik"}};
  (void)listed_reply(cfg, page, elsewhere);
  // None of the list's text is on this page, so the whole page is sent, followed by the "printed
  // elsewhere" label.
  EXPECT_EQ(region_of(s), page +
                              "\n[the affiliation list as the reader read it, printed elsewhere in the article]\n"
                              "1 Institute of Sleep, Reykjavik\n");

  // A failed call answers null.
  cfg.url = "http://127.0.0.1:" + std::to_string(test::free_loopback_port());
  // With nothing listening on the port, the call fails and the answer is JSON null.
  EXPECT_TRUE(listed_reply(cfg, kPage, kList).is_null());
}

// Each case has one entry keyed " 1 ", which matches a cut keyed "1" and keeps its spaces in the
// output. Cut words are removed where they close the text, at their right-most place, only if some
// words remain. Punctuation left in front of the cut goes too, so "Email:" loses its colon. An
// entry with no cut of its key counts as agreed, a cut one as trimmed, and any other as unmatched.
TEST(AuthorLlmListed, RunOnCuts) {
  struct Case {
    const char* text;
    const char* cut;  // "key|words"
    const char* want;
    bool trimmed;
  };
  const Case cases[] = {
      {"Department of Surgery, University of Oslo, Oslo, Norway Received 2 January 2026", "1|Received 2 January 2026",
       "Department of Surgery, University of Oslo, Oslo, Norway", true},
      {"Department of Surgery, University of Oslo", "1|Department of Surgery", nullptr, false},  // the first word
      {"Institute of Physics, Received 3 March", "1|received 3 March", nullptr, false},       // after a comma
      {"Faculty of Medicine; Oslo (Norway) Email: x", "1|Email: x", "Faculty of Medicine; Oslo (Norway)", true},
      {"Faculty of Medicine; Oslo (Norway) Email: x", "1|x", "Faculty of Medicine; Oslo (Norway) Email", true},
      {"Oslo Oslo Oslo", "1|Oslo", "Oslo Oslo", true},  // the right-most place
      {"Oslo Norway", "1|Oslo Norway", nullptr, false},  // no more words than the cut
      {"Oslo Norway", "1|—", nullptr, false},
      {"Oslo Norway", "2|Norway", "Oslo Norway", false},  // another key: the entry ends cleanly
  };
  for (const auto& c : cases) {
    const std::string cut(c.cut);
    const size_t bar = cut.find('|');
    const auto out = end_list({{" 1 ", c.text}}, List{{cut.substr(0, bar), cut.substr(bar + 1)}});
    ASSERT_EQ(out.entries.size(), 1u);
    EXPECT_EQ(out.entries[0].key, " 1 ");
    EXPECT_EQ(out.entries[0].text, c.want ? c.want : c.text) << c.text << " / " << c.cut;
    // A cut keyed "2" belongs to no entry here, so the " 1 " entry has no cut and counts as
    // agreed.
    const bool agreed = cut.starts_with("2");
    EXPECT_EQ(out.counts.trimmed, c.trimmed ? 1u : 0u) << c.cut;
    EXPECT_EQ(out.counts.agreed, agreed ? 1u : 0u) << c.cut;
    EXPECT_EQ(out.counts.unmatched, !c.trimmed && !agreed ? 1u : 0u) << c.cut;
  }
  // The key is matched without regard to ASCII case.
  EXPECT_EQ(end_list({{"a", "Institute of Physics Received 3 March"}}, List{{"A", "Received 3 March"}}).entries[0].text,
            "Institute of Physics");

  // Puts the four counts in a fixed order: entries, agreed, trimmed, unmatched.
  auto counts = [](const CutList& c) {
    return std::vector<uint32_t>{c.counts.entries, c.counts.agreed, c.counts.trimmed, c.counts.unmatched};
  };
  // An empty cut list means every entry ends cleanly, so all are agreed. With no cut list at all,
  // every entry is unmatched but still returned uncut. No entries gives all-zero counts, even when
  // a cut exists.
  EXPECT_EQ(counts(end_list(kList, List{})), (std::vector<uint32_t>{3, 3, 0, 0})) << "[]: every entry ends cleanly";
  EXPECT_EQ(counts(end_list(kList, std::nullopt)), (std::vector<uint32_t>{3, 0, 0, 3})) << "no cut list";
  EXPECT_EQ(counts(end_list({}, List{{"1", "x"}})), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(end_list(kList, std::nullopt).entries.size(), 3u);
}

// Only names found in kPage survive, so the third name is dropped. Key 1 gets the cut list's key-1
// text. Key 2 has no cut entry and gets no affiliation. The card's list is exactly the cut list,
// and the reply's key-9 institute is ignored.
TEST(AuthorLlmListed, TheReadingIsGroundedWithTheCutList) {
  const json reply = {{"authors", {"Jane Doe|1", "John Roe|2", "Ola Nordmann|a"}},
                      {"affiliations", {"9|Invented Institute of Nothing"}}};
  const List cut = {{"1", "Department of Surgery, University of Oslo"}, {"a", "Sleep Research Institute, Tromsø"}};
  const auto card = ground_listed(reply, kPage, cut);
  ASSERT_EQ(card.authors.size(), 2u) << "names only from the page";
  EXPECT_EQ(card.authors[0].affiliations, Strings{"Department of Surgery, University of Oslo"});
  EXPECT_TRUE(card.authors[1].affiliations.empty());
  EXPECT_EQ(card.affiliations, (Strings{"Department of Surgery, University of Oslo", "Sleep Research Institute, Tromsø"}))
      << "the cut list is grounded in itself; the reply's own affiliations are not used";
  // A null reply, as a failed call gives, yields no authors.
  EXPECT_TRUE(ground_listed(nullptr, kPage, cut).authors.empty());
}

}  // namespace
}  // namespace vantorel::author_llm
