// ORCID iDs found in page texts and links, with the text around each.
#include <gtest/gtest.h>

#include "authors/orcid_ids.h"
#include "fixtures.h"
#include "loopback.h"

namespace vantorel::orcid_ids {
namespace {

// Renders each candidate as iD, source and page, so a whole list compares in one assertion.
std::vector<std::string> ids_of(const std::vector<Candidate>& cs) {
  std::vector<std::string> out;
  for (const auto& c : cs) out.push_back(c.orcid + (c.from_link ? " link" : " text") + " p" + std::to_string(c.page));
  return out;
}

TEST(orcid_ids, TextCandidates) {
  // The first iD is broken after a hyphen and rejoined across the line break, and Bo Chen's
  // lowercase check character comes back uppercase. The 0001 prefix and the mismatched check
  // character are skipped, while the 0009 prefix is kept.
  const std::string p1 =
      "Ann Lee 0000-0002-1825-\n 0097 (AL); Bo Chen 0000-0002-1694-233x; other 0001-0002-1825-0093, "
      "wrong 0000-0002-1825-0098, id 0009-0001-2345-6786";
  // The repeat of the page-1 iD gives no second candidate.
  const std::string p2 = "again 0000-0002-1825-0097 and 0000-0003-1415-9269";
  const pages::Texts texts = {{1, p1}, {2, p2}};
  const auto got = text_candidates(texts);
  EXPECT_EQ(ids_of(got), (std::vector<std::string>{"0000-0002-1825-0097 text p1", "0000-0002-1694-233X text p1",
                                                    "0009-0001-2345-6786 text p1", "0000-0003-1415-9269 text p2"}));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].before, "Ann Lee ");
  // The text after is 80 characters long and keeps the raw lowercase x of the next iD.
  EXPECT_EQ(got[0].after, " (AL); Bo Chen 0000-0002-1694-233x; other 0001-0002-1825-0093, wrong 0000-0002-1");
  // The skipped repeat still stays in the context before the next iD.
  EXPECT_EQ(got[3].before, "again 0000-0002-1825-0097 and ");
}

TEST(orcid_ids, TextCandidateContextCutByCharacters) {
  std::string before;
  for (int i = 0; i < 301; ++i) before += "é";
  before += " ";
  const std::string text = before + "0000-0002-1825-0097 " + std::string(80, 'a');
  const auto got = text_candidates({{3, text}});
  ASSERT_EQ(got.size(), 1u);
  // Before holds 302 characters, 301 two-byte letters and a space; keeping the last 300 drops two
  // letters, which is four bytes.
  EXPECT_EQ(got[0].before, before.substr(4));  // 300 characters, not bytes
  // After keeps 80 characters: the space and 79 of the 80 letters.
  EXPECT_EQ(got[0].after, " " + std::string(79, 'a'));
}

TEST(orcid_ids, LinkCandidates) {
  // One line at t 100: a name left of the link, a mark right of it; a run far below.
  const std::vector<pdf::TextRun> runs = {{"iD", 60, 100, 5, 10}, {"Ann Lee", 10, 100, 30, 10},
                                          {"far below", 10, 200, 30, 10}, {"a", 41, 104, 3, 6}};
  // Runs are held by pointer per page, so the runs vector must outlive the call.
  const pages::Runs page_runs = {{2, &runs}};
  // The skip entry is on page 1, yet its iD is dropped from the page-2 links, so skipping goes by
  // iD alone.
  const std::vector<Candidate> skip = {{"0000-0002-1694-233X", "", "", 1, false}};
  const std::vector<pdf::OrcidLink> links = {
      {"0000-0002-1825-0097", 2, 45, 101, 8, 8},
      {"0000-0002-1825-0097", 2, 45, 101, 8, 8},  // the same iD again
      {"0000-0002-1694-233X", 2, 45, 101, 8, 8},  // written in the text already
      {"0000-0002-1825-0098", 2, 45, 101, 8, 8},  // wrong check character
      {"0001-0002-1825-0093", 2, 45, 101, 8, 8},  // another prefix
      {"0000-0003-1415-9269", 5, 45, 101, 8, 8},  // a page without runs
      {"0009-0001-2345-6786", 2, 0, 101, 4, 8},   // nothing to its left
  };
  const auto got = link_candidates(links, page_runs, skip);
  EXPECT_EQ(ids_of(got), (std::vector<std::string>{"0000-0002-1825-0097 link p2", "0009-0001-2345-6786 link p2"}));
  ASSERT_EQ(got.size(), 2u);
  // Before joins the runs left of the link on its line in left-to-right order; the small mark at t
  // 104 still counts as on the line, while the run at t 200 does not.
  EXPECT_EQ(got[0].before, "Ann Lee a");
  EXPECT_EQ(got[0].after, "iD");
  EXPECT_EQ(got[1].before, "");
  // With nothing to its left, every run on the line goes to after.
  EXPECT_EQ(got[1].after, "Ann Lee a iD");
}

constexpr const char* kA = "0000-0002-1825-0097";
constexpr const char* kB = "0000-0002-1694-233X";

// text_at builds a page-1 text candidate with the given context; link_at builds a page-1 link
// candidate with only text before it.
Candidate text_at(const char* before, const char* after, const char* id = kA) { return {id, before, after, 1, false}; }
Candidate link_at(const char* before, const char* id = kA) { return {id, before, "", 1, true}; }

TEST(orcid_ids, RuleTies) {
  const Names two = {"Ann Lee", "Bo Chen"};
  const Names same_initials = {"Ann Lee", "Alan Lee"};
  struct Case {
    const char* what;
    Names names;
    Candidate c;
    // The author index the rules tie the iD to, or nothing when they leave it open.
    std::optional<size_t> author;
  } cases[] = {
      {"link: empty before", two, link_at(""), std::nullopt},
      {"link: name, mark, iD", two, link_at("Bo Chen a iD"), 1},
      {"link: four words after the surname", two, link_at("Bo Chen a b c d"), std::nullopt},
      {"text: initials after matching two", {"Ann Lee", "Al Lin"}, text_at("Ann Lee ", " (AL)"), std::nullopt},
      {"text: initials after decide", two, text_at("Ann Lee ", " (BC)"), 1},
      {"text: one-letter initials fall through", two, text_at("Ann Lee ", " (B)"), 0},
      {"text: initials label", two, text_at("Authors: BC: ORCID iD: https://orcid.org/", ""), 1},
      {"text: shared surname and initial", same_initials, text_at("A. Lee ", ""), std::nullopt},
      {"text: nearest name before", two, text_at("Ann Lee 1, Bo Chen 2 ", ""), 1},
      {"text: only since the previous iD", two, text_at("Bo Chen 0000-0002-1694-233X; ", ""), std::nullopt},
      {"text: label words, then the name after", two, text_at("ORCID iD https://orcid.org/", " Bo Chen"), 1},
      {"text: another word before, name after", two, text_at("Received ", " Bo Chen"), std::nullopt},
      {"text: surname before the given name", two, text_at("Chen Bo ", ""), std::nullopt},
  };
  // Initials after an iD decide only when they fit one author, and AL fits both Ann Lee and Al
  // Lin. One-letter initials are ignored, so the name before decides. Names before an iD count
  // only since the previous iD. A label before and a name after ties the iD to that name, and a
  // surname written first ties nothing.
  for (const auto& c : cases) EXPECT_EQ(tied_author(c.names, c.c), c.author) << c.what;
}

TEST(orcid_ids, ReplyReading) {
  const Names two = {"Ann Lee", "Bo Chen"};
  const std::vector<Candidate> cs = {text_at("", "", kA), text_at("", "", kB)};
  struct Case {
    const char* reply;
    // Pairs of iD and zero-based author index.
    Pairs pairs;
  } cases[] = {
      {R"({"1": "Bo Chen"})", {{kA, 1}}},
      {R"({" [2] ": 1, "0000-0002-1825-0097": 2, "3": 1})", {{kB, 0}}},
      {R"({"orcids": [{"orcid": "0000-0002-1825-0097", "author": "2"}, {"orcid": "https://orcid.org/0000-0002-1694-233x", "author": 2}]})",
       {{kA, 1}, {kB, 1}}},
      {R"({"orcids": [{"orcid": "0000-0002-1825-0097", "author": 0}, {"orcid": "0000-0002-1694-233X", "author": null}]})", {}},
      {R"({"orcids": [{"orcid": "0000-0002-1825-0097", "author": "ann lee"}, {"orcid": "0000-0002-1694-233X", "author": " Bo Chén"}]})",
       {{kA, 0}, {kB, 1}}},
      {R"({"orcids": [{"orcid": "0000-0002-1825-0097", "author": 1}, {"author": 2}]})", {}},
      {R"({"orcids": [{"orcid": "0000-0002-1825-0097", "author": true}, {"orcid": "no id", "author": 1}]})", {}},
  };
  // Candidate keys and author numbers in a reply are one-based, so "1" is kA, author 1 is Ann Lee,
  // and 0 fits no one. Keys with brackets and spaces are still read, key 3 has no candidate, and
  // URL-form iDs are normalised. Names match ignoring case, outer spaces and accents. One bad
  // entry in an orcids list voids the whole reply.
  for (const auto& c : cases) EXPECT_EQ(parse_reply(nlohmann::json::parse(c.reply), two, cs), c.pairs) << c.reply;
}

TEST(orcid_ids, ModelDisagreementNotAttached) {
  const Names two = {"Ann Lee", "Bo Chen"};
  const std::vector<Candidate> cs = {text_at("Ann Lee ", "", kA), text_at("Bo Chen ", "", kB)};
  using Ids = std::vector<std::optional<std::string>>;
  // ground returns one iD or nothing per author, in author order; a repeated pair changes nothing.
  EXPECT_EQ(ground(two, cs, {{kA, 0}, {kB, 1}, {kA, 0}}), (Ids{kA, kB}));
  EXPECT_EQ(ground(two, cs, {{kA, 1}, {kB, 1}}), (Ids{std::nullopt, kB}));  // the rules tie kA to Ann
  // Index 5 is past the two authors, so nothing is attached.
  EXPECT_EQ(ground(two, cs, {{kA, 5}}), (Ids{std::nullopt, std::nullopt}));
  // Two iDs confirmed for one author: neither is attached.
  const std::vector<Candidate> both_ann = {text_at("Ann Lee ", "", kA), text_at("Ann Lee ", "", kB)};
  EXPECT_EQ(ground(two, both_ann, {{kA, 0}, {kB, 0}}), (Ids{std::nullopt, std::nullopt}));
}

// Builds an available card in which every author has the same orcid.
authors::AuthorUsage card_of(const Names& names, const std::optional<std::string>& orcid) {
  authors::AuthorUsage card;
  for (const auto& n : names) card.authors.push_back({n, {}, orcid, false});
  card.available = true;
  return card;
}

TEST(orcid_ids, OtherShapeClearsCard) {
  const Names two = {"Ann Lee", "Bo Chen"};
  const std::vector<Candidate> cs = {{kA, "Ann\nLee ", " (AL)\nx", 1, false}};
  // The server answers the first three prompts naming Ann Lee in turn, once each, and every later
  // request with status 500.
  test::ModelStandin s(nlohmann::json{{"models", {"gemma4:12b"}},
                                      {"chat",
                                       {{{"contains", "\n1. Ann Lee"}, {"times", 1}, {"json", {{"orcids", {{{"orcid", kA}, {"author", "Ann Lee"}}}}}}},
                                        {{"contains", "\n1. Ann Lee"}, {"times", 1}, {"reply", "I cannot tell."}},
                                        {{"contains", "\n1. Ann Lee"}, {"times", 1}, {"json", {{"ids", {kA}}}}}}},
                                      {"default", {{"status", 500}}}});
  const auto cfg = test::standin_config(s);
  auto card = card_of(two, std::nullopt);
  // The first reply ties kA to Ann by name, so only her iD is set.
  apply(cfg, card, cs);
  EXPECT_EQ(card.authors[0].orcid, kA);
  EXPECT_EQ(card.authors[1].orcid, std::nullopt);
  apply(cfg, card, cs);  // prose: unchanged
  EXPECT_EQ(card.authors[0].orcid, kA);
  apply(cfg, card, cs);  // another shape: cleared
  EXPECT_EQ(card.authors[0].orcid, std::nullopt);
  // Bo's kB is not among the candidates, yet the failed request leaves it in place.
  auto down = card_of(two, kB);
  apply(cfg, down, cs);  // the server fails: unchanged
  EXPECT_EQ(down.authors[1].orcid, kB);
  const auto reqs = s.requests();
  // Each apply call made one request: three were answered and one failed.
  ASSERT_EQ(reqs.size(), 4u);
  // The first prompt must equal the golden file's text exactly.
  EXPECT_EQ(reqs[0]["body"]["messages"][0]["content"], test::fixture_text("golden/orcid-prompt.txt"));
}

}  // namespace
}  // namespace vantorel::orcid_ids
