// The merge of the model's author reading with the page reading, and the driver that
// chooses the prompt, recognises blinded manuscripts and keeps title words out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authors/author_llm.h"
#include "loopback.h"
#include "page_texts.h"

namespace vantorel::author_llm {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;
using authors::AuthorEntry;
using authors::AuthorUsage;

// Builds an entry with the given name, affiliations and corresponding flag, leaving its optional
// third member empty.
AuthorEntry entry(std::string name, Strings affiliations = {}, bool corresp = false) {
  return {std::move(name), std::move(affiliations), std::nullopt, corresp};
}

// Builds a card with the two flags set to true and false, as the merge inputs expect.
AuthorUsage card_of(std::vector<AuthorEntry> authors, Strings affiliations = {}) {
  return {std::move(authors), std::move(affiliations), true, false};
}

Strings names_of(const std::vector<AuthorEntry>& authors) {
  Strings out;
  for (const auto& a : authors) out.push_back(a.name);
  return out;
}

// The shorter given name joined with the longer one that begins with it is merged into the first,
// with both affiliations in order and the corresponding flag kept from either. Names where neither
// given name begins the other stay apart, as does an initial-only name. The two identical
// single-word names are both kept.
TEST(AuthorLlmMerge, DedupeKeepsOnePerPerson) {
  const auto d = dedupe_authors({entry("Jo Smith", {"A"}), entry("John Smith", {"B"}, true), entry("Katherine Smith"),
                                 entry("Kathleen Smith"), entry("J. Smith"), entry("Kim Smith"), entry("MD"), entry("MD")});
  EXPECT_EQ(names_of(d), (Strings{"Jo Smith", "Katherine Smith", "J. Smith", "Kim Smith", "MD", "MD"}));
  EXPECT_EQ(d[0].affiliations, (Strings{"A", "B"}));
  EXPECT_TRUE(d[0].corresp);
}

// The model's order wins when both readings hold the same people. A slightly longer page-read
// surname lends its spelling. A surname the page lacks, a much longer one or a different initial
// keeps the model's name. In these cases verified is true only where every model name pairs with a
// page-read one and none is left over on either side.
TEST(AuthorLlmMerge, ComposeOrderNamesAndVerdict) {
  struct Case {
    const char* name;
    std::vector<AuthorEntry> native, model;
    Strings want;
    bool verified;
  };
  const Case cases[] = {
      {"model names fewer, all native", {entry("Ann Alder"), entry("Ben Birch"), entry("Cy Cedar")},
       {entry("Ann Alder"), entry("Ben Birch")}, {"Ann Alder", "Ben Birch", "Cy Cedar"}, false},
      {"the model's order", {entry("Ann Alder"), entry("Ben Birch")}, {entry("Ben Birch"), entry("Ann Alder")},
       {"Ben Birch", "Ann Alder"}, true},
      {"J. and John stay two", {entry("J. Smith"), entry("John Smith")}, {entry("John Smith")},
       {"J. Smith", "John Smith"}, false},
      {"a surname the page reading lacks", {entry("Ann Alder")}, {entry("Ann Elm")}, {"Ann Elm"}, false},
      {"a slightly longer surname lends its name", {entry("Jane Smithson")}, {entry("Jane Smith")}, {"Jane Smithson"}, true},
      {"much longer does not", {entry("Jane Smithsonian")}, {entry("Jane Smith")}, {"Jane Smith"}, false},
      {"nor another initial", {entry("Kate Smithson")}, {entry("Jane Smith")}, {"Jane Smith"}, false},
      {"no model authors", {entry("Ann Alder")}, {}, {"Ann Alder"}, false},
      {"no native authors", {}, {entry("Ann Alder")}, {"Ann Alder"}, false},
  };
  for (const auto& c : cases) {
    const auto out = compose(card_of(c.native), card_of(c.model));
    EXPECT_EQ(names_of(out.authors), c.want) << c.name;
    EXPECT_EQ(out.verified, c.verified) << c.name;
    EXPECT_TRUE(out.available) << c.name;
  }
}

TEST(AuthorLlmMerge, ComposeCarriesAffiliationsAndFlags) {
  // The same folded name, else the only page-read author of that surname.
  auto out = compose(card_of({entry("Ann Alder", {"Oslo"}, true), entry("Ben Birch", {"Bergen"})}, {"Oslo", "Bergen"}),
                     card_of({entry("ANN ALDER", {"model"}), entry("B. Birch", {}), entry("Cy Cedar", {"Tromsø"})}, {"M"}));
  // The all-caps name matches by folded name and keeps the page's affiliation and flag. The
  // initial-only name takes the one page-read author of its surname. The unmatched name keeps its
  // own affiliation. The card's list is the page reading's rather than the model's "M".
  ASSERT_EQ(out.authors.size(), 3u);
  EXPECT_EQ(out.authors[0].affiliations, Strings{"Oslo"});
  EXPECT_TRUE(out.authors[0].corresp);
  EXPECT_EQ(out.authors[1].affiliations, Strings{"Bergen"});
  EXPECT_EQ(out.authors[2].affiliations, Strings{"Tromsø"});
  EXPECT_EQ(out.affiliations, (Strings{"Oslo", "Bergen"})) << "the page reading's list first";

  // Two page-read authors of the surname: the model author keeps its own; a native author
  // without affiliations takes none away.
  out = compose(card_of({entry("Ann Smith", {"Oslo"}), entry("Eva Smith", {"Bergen"}), entry("Tom Lee")}),
                card_of({entry("A. Smith", {"model"}), entry("Tom Lee", {"kept"}), entry("Cy Cedar")}, {"M"}));
  // The initial-only name could be either page-read author of its surname, so it keeps its own.
  // The card's list falls back to the model's because the page reading had none.
  EXPECT_EQ(out.authors[0].affiliations, Strings{"model"});
  EXPECT_EQ(out.authors[1].affiliations, Strings{"kept"});
  EXPECT_EQ(out.affiliations, Strings{"M"});
}

TEST(AuthorLlmMerge, TitleFragmentsComeFromTheHeadLines) {
  // The head is the leading lines of the page. A name occurring in a head line, as "Sleep Quality"
  // does inside the first, is dropped.
  const std::string text = "\n  Sleep Quality in Care Homes \nA cluster trial\n\nJane Doe1, Ann Lee*\nSleep Quality\n";
  const LlmAuthors in = {{"Sleep Quality", {}}, {"A cluster trial", {}}, {"Jane Doe", {}}, {"Ca", {}}};
  LlmAuthors out = drop_title_fragments(in, text);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].name, "Jane Doe") << "from the marked line on, nothing is head";
  EXPECT_EQ(out[1].name, "Ca") << "under 3 bytes";
  EXPECT_EQ(drop_title_fragments(in, "a\nb\nc\nSleep Quality").size(), 4u) << "three lines at most";
}

// --- the driver against the stand-in ---

constexpr std::string_view kListed = "A reader found an affiliation list with the markers";
constexpr std::string_view kKeyed = "Read its authors and affiliations.";

// "(?s)" lets "." match newlines, so a rule fires on a request where the prompt phrase comes
// before the page mark anywhere later in the text.
json rule(std::string_view prompt, const std::string& page_mark, json answer) {
  answer["pattern"] = "(?s)" + std::string(prompt) + ".*" + page_mark;
  return answer;
}

// The server is shared by all tests in the suite and its request log grows across them, so counts
// are taken relative to a value read before the call.
class AuthorLlmMergeDriver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each answer carries an accepted list and no run-on cuts, so the same answer suits both the
    // listed and the keyed prompt.
    auto authors = [](json names) { return json{{"json", {{"authors", std::move(names)}, {"list", "yes"}, {"runon", json::array()}}}}; };
    const json chat = json::array({
        rule(kKeyed, "BLIND", authors({"Anonymous", "  blinded author 2"})),
        rule(kListed, "BLIND", authors({"Redacted|1"})),
        rule(kKeyed, "HALF", authors({"Anonymous", "Jane Doe"})),
        rule(kListed, "REJECT", {{"json", {{"list", " No "}}}}),
        rule(kKeyed, "REJECT", authors({"Jane Doe|1"})),
        rule(kListed, "CUT", {{"json", {{"authors", {"Jane Doe|1"}}, {"runon", {"1|Received 2 January 2026"}}}}}),
        rule(kKeyed, "TITLE", authors({"Sleep Study Group", "Jane Doe", "Outcomes Trial"})),
        rule(kKeyed, "ONCE", authors({"Sleep Study Group", "Jane Doe"})),
        rule(kKeyed, "TWICE", authors({"Sleep Study Group", "Outcomes Trial", "Jane Doe"})),
        rule(kListed, "FAIL", {{"status", 500}}),
    });
    standin_ = new test::ModelStandin(json{{"models", {"gemma4:12b"}}, {"chat", chat}});
  }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }

  // Builds a one-page document whose text ends with the mark that picks the server's rule, then
  // runs apply_checked. It returns the card and a check result that the tests treat as optional.
  static Checked check(const std::string& mark, AuthorUsage native, const std::vector<std::pair<std::string, std::string>>& keyed,
                       std::string_view title = "") {
    llm::VlmConfig cfg;
    cfg.url = standin_->url();
    cfg.model = "gemma4:12b";
    cfg.timeout_secs = 5;
    test::PageTexts doc{{{1, "Sleep Study Group and Outcomes Trial in care homes\nJane Doe1\n"
                             "1 Department of Surgery, University of Oslo Received 2 January 2026\nAbstract\n" + mark}}};
    return apply_checked(cfg, doc.texts(), std::move(native), keyed, title);
  }

  static test::ModelStandin* standin_;
};

test::ModelStandin* AuthorLlmMergeDriver::standin_ = nullptr;

// One keyed entry whose text runs on into a received date, giving the listed prompt something to
// cut.
const std::vector<std::pair<std::string, std::string>> kKeyedList = {
    {"1", "Department of Surgery, University of Oslo Received 2 January 2026"}};

// Whether or not there is a keyed list, a reply of only anonymised names empties the card and even
// drops the page-read author. The card stays available but not verified, and no check is returned.
// HALF shows that one real name alongside an anonymous one is not taken as blinded.
TEST_F(AuthorLlmMergeDriver, BlindedManuscripts) {
  for (const auto& keyed : {std::vector<std::pair<std::string, std::string>>{}, kKeyedList}) {
    const auto [card, c] = check("BLIND: Anonymous, blinded author 2, Redacted", card_of({entry("Jane Doe", {"Oslo"})}, {"Oslo"}), keyed);
    EXPECT_TRUE(card.authors.empty() && card.affiliations.empty() && card.available && !card.verified);
    EXPECT_FALSE(c) << "no check for a blinded card";
  }
  const auto [half, c] = check("HALF Anonymous", card_of({}), {});
  EXPECT_EQ(names_of(half.authors), Strings{"Jane Doe"});
  EXPECT_FALSE(c);
}

// The listed prompt's " No ", with spaces and a capital, counts as a rejection, so the keyed
// prompt is sent next. Every affiliation is cleared. The keyed reply's one name matches the
// page-read author, so the card is verified, and the check counts the one entry as unmatched.
TEST_F(AuthorLlmMergeDriver, ARejectedListLosesItsAffiliationsAndTheKeyedPromptFollows) {
  const size_t before = standin_->requests().size();
  const auto [card, c] = check("REJECT", card_of({entry("Jane Doe", {"Oslo"})}, {"Oslo"}), kKeyedList);
  EXPECT_EQ(standin_->requests().size(), before + 2) << "the listed prompt, then the keyed one";
  ASSERT_EQ(card.authors.size(), 1u);
  EXPECT_TRUE(card.affiliations.empty());
  EXPECT_TRUE(card.authors[0].affiliations.empty());
  EXPECT_TRUE(card.verified);
  ASSERT_TRUE(c);
  EXPECT_EQ(json(crosscheck::to_json(*c)), json({{"entries", 1}, {"agreed", 0}, {"trimmed", 0}, {"unmatched", 1}}));
}

// The run-on cut replaces the list text. The page-read author's affiliation, differing only in
// punctuation, is replaced by the cut text, and the check counts one trimmed entry.
TEST_F(AuthorLlmMergeDriver, CutTextsReplaceTheNativeOnes) {
  const std::string read = "Department of Surgery, University of Oslo Received 2 January 2026";
  const auto [card, c] =
      check("CUT", card_of({entry("Jane Doe", {"Department of Surgery University of Oslo, Received 2 January 2026"})}, {read}),
            kKeyedList);
  EXPECT_EQ(card.affiliations, Strings{"Department of Surgery, University of Oslo"});
  ASSERT_EQ(card.authors.size(), 1u);
  EXPECT_EQ(card.authors[0].affiliations, Strings{"Department of Surgery, University of Oslo"}) << "equal up to punctuation";
  ASSERT_TRUE(c);
  EXPECT_EQ(c->trimmed, 1u);
}

TEST_F(AuthorLlmMergeDriver, TitleWordsAreNoAuthors) {
  const std::string title = "Sleep Study Group and Outcomes Trial in care homes";
  // Without page-read authors, names in the head lines go.
  auto [card, c] = check("TITLE", card_of({}), {}, title);
  // With no page-read authors, both group names sit in the first page line and are dropped.
  EXPECT_EQ(names_of(card.authors), Strings{"Jane Doe"});
  // One name in the title: a title piece, unless a page-read author of its surname is not in the title.
  auto [once, c1] = check("ONCE", card_of({entry("Jane Doe")}), {}, title);
  EXPECT_EQ(names_of(once.authors), Strings{"Jane Doe"});
  // The page-read "Ann Group" has the surname of "Sleep Study Group" and is not in the title, so
  // that model name is kept.
  auto [kept, c3] = check("ONCE", card_of({entry("Jane Doe"), entry("Ann Group")}), {}, title);
  EXPECT_EQ(names_of(kept.authors), (Strings{"Sleep Study Group", "Jane Doe"}));
  // Two model names in the title switch the title filter off.
  auto [twice, c2] = check("TWICE", card_of({entry("Jane Doe")}), {}, title);
  EXPECT_EQ(names_of(twice.authors), (Strings{"Sleep Study Group", "Outcomes Trial", "Jane Doe"}));
}

// When the listed call fails, the page-read card comes back unchanged and unverified. A check is
// still reported, with its one entry unmatched.
TEST_F(AuthorLlmMergeDriver, AFailedCallLeavesTheNativeCard) {
  const auto native = card_of({entry("Jane Doe", {"Oslo"})}, {"Oslo"});
  const auto [card, c] = check("FAIL", native, kKeyedList);
  EXPECT_EQ(names_of(card.authors), Strings{"Jane Doe"});
  EXPECT_EQ(card.affiliations, Strings{"Oslo"});
  EXPECT_FALSE(card.verified);
  ASSERT_TRUE(c);
  EXPECT_EQ(json(crosscheck::to_json(*c)), json({{"entries", 1}, {"agreed", 0}, {"trimmed", 0}, {"unmatched", 1}}));
  // No keyed list, and the keyed prompt answers nothing usable: no check.
  const auto [alone, none] = check("NOTHING", native, {});
  EXPECT_EQ(names_of(alone.authors), Strings{"Jane Doe"});
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace vantorel::author_llm
