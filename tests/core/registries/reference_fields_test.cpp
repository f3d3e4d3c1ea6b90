// Reference entries read into fields by the model stand-in, each reading proven
// against the printed entry.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "loopback.h"
#include "registries/reference_fields.h"

namespace vantorel::reference_fields {
namespace {

using nlohmann::json;

// The entry that most cases check against. smith_jones() gives the fields that read it exactly, so
// any refusal in a case comes from that case's one change.
constexpr const char* kPrinted = "12. Smith J, Jones AB. Title of the work. J Clin Epi. 2019;12(3):45-67.";

// Sets the fields to match kPrinted piece by piece: number 12, two authors with their printed
// initials, year 2019, the journal as container, volume 12, issue 3 and pages 45-67.
RefFields smith_jones() {
  RefFields f;
  f.number = 12;
  f.kind = "article";
  f.authors = {{"Smith", "J"}, {"Jones", "AB"}};
  f.year = "2019";
  f.title = "Title of the work";
  f.container = "J Clin Epi";
  f.volume = "12";
  f.issue = "3";
  f.pages = "45-67";
  return f;
}

// Turns a check result into one string so each case compares a single value: "passed" on success,
// otherwise the refusal text that check returned.
std::string reason_of(const Result<RefFields>& r) { return r ? std::string("passed") : r.error(); }

// Each case takes fresh fields, applies one change, and expects check to pass or to refuse with
// exactly the given reason. Spaced initials "J. A." match a printed "JA". Et al. must be both
// given and printed. A year suffix belongs in year_suffix, printed joined or apart, and must be a
// letter.
TEST(reference_fields, CheckCases) {
  struct Case {
    const char* what;
    std::string printed;
    std::function<void(RefFields&)> change;
    std::string reason;
  } cases[] = {
      {"as printed", kPrinted, [](RefFields&) {}, "passed"},
      {"initials J. A. for JA", "12. Smith JA. Title of the work. J Clin Epi. 2019;12(3):45-67.",
       [](RefFields& f) { f.authors = {{"Smith", "J. A."}}; }, "passed"},
      {"one author without initials", kPrinted, [](RefFields& f) { f.authors[1].given.clear(); },
       "an author without initials"},
      {"et al. printed, not given", "12. Smith J, Jones AB, et al. Title of the work. J Clin Epi. 2019;12(3):45-67.",
       [](RefFields&) {}, "et al. not as printed"},
      {"et al. given and printed", "12. Smith J, Jones AB, et al. Title of the work. J Clin Epi. 2019;12(3):45-67.",
       [](RefFields& f) { f.et_al = true; }, "passed"},
      {"year with its suffix", kPrinted, [](RefFields& f) { f.year = "2019a"; }, R"(year "2019a")"},
      {"suffix printed as one word", "12. Smith J, Jones AB. Title of the work. J Clin Epi. 2019a;12(3):45-67.",
       [](RefFields& f) { f.year_suffix = "a"; }, "passed"},
      {"suffix printed as two words", "12. Smith J, Jones AB. Title of the work. J Clin Epi. 2019 a;12(3):45-67.",
       [](RefFields& f) { f.year_suffix = "a"; }, "passed"},
      {"suffix not a letter", kPrinted, [](RefFields& f) { f.year_suffix = "\"2"; }, R"(year suffix "\"2")"},
      {"title past a sentence", "12. Smith J, Jones AB. Effects in mice. Nature Methods. 2019;12(3):45-67.",
       [](RefFields& f) {
         // The run-on title takes in the journal. Clearing the container and making the kind a
         // report keeps the article-without-journal rule out of the way, so the reason expected is
         // the title's own.
         f.title = "Effects in mice. Nature Methods";
         f.container.clear();
         f.kind = "report";
       },
       "title runs on past a sentence"},
      {"vs. is no sentence end", "12. Smith J, Jones AB. Drug A vs. B. J Clin Epi. 2019;12(3):45-67.",
       [](RefFields& f) { f.title = "Drug A vs. B"; }, "passed"},
      {"a day after a month", "12. Smith J, Jones AB. Title of the work. J Clin Epi. 2020;12(3):45-67. Accessed May 3, 2020.",
       [](RefFields& f) { f.year = "2020"; }, "passed"},
      {"words no field holds", "12. Smith J, Jones AB. Title of the work. J Clin Epi. 2019;12(3):45-67. one two three four five six seven",
       [](RefFields&) {}, "unplaced words: one two three four five six"},
      {"journal article is other", "12. Smith J, Jones AB. Title of the work. 2019;12(3):45-67.",
       [](RefFields& f) {
         // Kind "journal article" with no container passes, but kind "article" without one is
         // refused in the next case; the check after the loop shows this kind comes back as
         // "other".
         f.kind = "journal article";
         f.container.clear();
       },
       "passed"},
      {"article without journal", kPrinted, [](RefFields& f) { f.container.clear(); }, "an article with no journal"},
      {"no author", kPrinted, [](RefFields& f) { f.authors.clear(); }, "no author"},
      {"pages not printed", kPrinted, [](RefFields& f) { f.pages = "45-68"; }, "pages not as printed"},
      {"hyphen broken at a line end", "12. Smith J, Jones AB. Title of the net- work. J Clin Epi. 2019;12(3):45-67.",
       [](RefFields& f) { f.title = "Title of the network"; }, "passed"},
  };
  // Fields are rebuilt for every case so no change carries over into the next one.
  for (const auto& c : cases) {
    auto f = smith_jones();
    c.change(f);
    EXPECT_EQ(reason_of(check(c.printed, f)), c.reason) << c.what;
  }
  // The one passed check gives the fields with the kind settled.
  auto f = smith_jones();
  // A passing check returns the fields, and "journal article" is returned with kind "other".
  f.kind = "journal article";
  EXPECT_EQ(check(kPrinted, f)->kind, "other");
}

// The same two authors in the other order are refused, and the reason names Smith J, now given
// second.
TEST(reference_fields, SwappedAuthorsRefused) {
  auto f = smith_jones();
  std::swap(f.authors[0], f.authors[1]);
  EXPECT_EQ(reason_of(check(kPrinted, f)), "author Smith J not as printed");
}

// take claims the leftmost unclaimed run of the given words at or after the start index. On "a b a
// b a" it returns 0 and then 2. A third call finds only a lone "a" left and gets none, and an
// empty run never matches.
TEST(reference_fields, ClaimsTakeLeftmostUnclaimed) {
  Claims c("a b a b a");
  EXPECT_EQ(c.take({"a", "b"}, 0), 0u);
  EXPECT_EQ(c.take({"a", "b"}, 0), 2u);
  EXPECT_EQ(c.take({"a", "b"}, 0), std::nullopt);
  EXPECT_EQ(c.take({}, 0), std::nullopt);
  // A family name whose initials are nowhere beside it is given back.
  Claims p("Doe X, Roe JA");
  EXPECT_EQ(p.take_person({"Roe", "B"}, 0), std::nullopt);
  EXPECT_FALSE(p.claimed[2]);
  EXPECT_EQ(p.take_person({"Roe", "J A"}, 0), 2u);
}

// n is taken as a whole number or as a numeric string with spaces and a plus sign. It is refused
// when fractional or negative, when past 32 bits (4294967296 is 2^32), or when absent.
TEST(reference_fields, ReplyElements) {
  struct Case {
    const char* element;
    std::optional<uint32_t> number;
  } cases[] = {
      {R"({"n": 7})", 7}, {R"({"n": " +7 "})", 7}, {R"({"n": 7.5})", std::nullopt},
      {R"({"n": -1})", std::nullopt}, {R"({"n": "4294967296"})", std::nullopt}, {R"({"type": "book"})", std::nullopt},
  };
  for (const auto& c : cases) {
    auto f = from_reply(json::parse(c.element));
    // A refused element gives no fields, which compares as nullopt.
    EXPECT_EQ(f ? std::optional(f->number) : std::nullopt, c.number) << c.element;
  }
  // A loosely formed reply is still read. The kind is lower-cased, a numeric volume becomes a
  // string, and the title's whitespace is collapsed and trimmed. "yes" does not set et al. Authors
  // come from pairs, objects or bare strings, while an empty family and the number 5 are dropped,
  // leaving three.
  auto f = from_reply(json::parse(
      R"({"n": 1, "type": "Article", "volume": 12, "title": "  Two \n words ", "etAl": "yes",
          "authors": [["Smith", " J A "], {"family": "Doe", "given": "B"}, "Roe", ["", "X"], 5]})"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, "article");
  EXPECT_EQ(f->volume, "12");
  EXPECT_EQ(f->title, "Two words");
  EXPECT_FALSE(f->et_al);
  ASSERT_EQ(f->authors.size(), 3u);
  EXPECT_EQ(f->authors[0].given, "J A");
  EXPECT_EQ(f->authors[1].family, "Doe");
  EXPECT_EQ(f->authors[2].given, "");
}

// The printed entry for n, worded so that proposal(n) for the same n passes check.
std::string entry_text(uint32_t n) { return "Author" + std::to_string(n) + " A. Title " + std::to_string(n) + ". Book. 2019."; }

// The reading the model is scripted to return for entry n. The publisher "Book" matches the
// printed text.
json proposal(uint32_t n) {
  return {{"n", n}, {"type", "book"}, {"authors", json::array({json::array({"Author" + std::to_string(n), "A"})})}, {"year", "2019"},
          {"title", "Title " + std::to_string(n)}, {"publisher", "Book"}};
}

// Twenty entries go out in batches of eight: 1-8, 9-16 and 17-20. Each scripted reply is chosen by
// an entry line its prompt contains.
TEST(reference_fields, ReadInBatchesOfEight) {
  // First batch: all but entry 3 (left out) and entry 5 (renumbered 50). Second: a 500. Third: all.
  json first = json::array();
  for (uint32_t n = 1; n <= 8; ++n)
    if (n != 3) first.push_back(proposal(n == 5 ? 50 : n));
  json third = json::array();
  for (uint32_t n = 17; n <= 20; ++n) third.push_back(proposal(n));
  // The second batch gets a 500, and anything else gets text without JSON. Either way only that
  // batch's entries end unread, and the read as a whole still returns.
  test::ModelStandin s(json{{"models", {"gemma4:12b"}},
                            {"chat",
                             {{{"contains", "\n1: "}, {"json", {{"refs", first}}}},
                              {{"contains", "\n9: "}, {"status", 500}},
                              {{"contains", "\n17: "}, {"json", {{"refs", third}}}}}},
                            {"default", {{"reply", "no JSON here"}}}});
  Entries entries;
  for (uint32_t n = 1; n <= 20; ++n) entries.emplace_back(n, entry_text(n));
  const auto out = read(test::standin_config(s), entries);

  // There is one result per entry in input order. Read entries have an empty reason and unread
  // ones have kNotRead.
  ASSERT_EQ(out.size(), 20u);
  for (uint32_t n = 1; n <= 20; ++n) {
    const auto& o = out[n - 1];
    EXPECT_EQ(o.number, n);
    const bool read_ok = n <= 8 ? n != 3 && n != 5 : n >= 17;
    EXPECT_EQ(o.fields.has_value(), read_ok) << n;
    EXPECT_EQ(o.reason, read_ok ? "" : kNotRead) << n;
  }
  // Three requests, one per batch, so the failed batch is not sent again.
  const auto reqs = s.requests();
  ASSERT_EQ(reqs.size(), 3u);
  const auto golden = test::fixture_text("golden/reference-fields-prompt.txt");
  std::string lines;
  // The prompt is the fixed text followed by "n: entry" lines joined by newlines, with none after
  // the last.
  for (uint32_t n = 17; n <= 20; ++n) lines += (n > 17 ? "\n" : "") + std::to_string(n) + ": " + entry_text(n);
  EXPECT_EQ(reqs[2]["body"]["messages"][0]["content"], golden + lines);
}

TEST(reference_fields, ReferenceFieldsPromptGolden) {
  // The numbers come from the entries themselves, so 4 and 12 are printed as given.
  const Entries two = {{4, "Doe A. Notes. 2019."}, {12, "Smith J. Trials."}};
  EXPECT_EQ(proposal_prompt(two),
            test::fixture_text("golden/reference-fields-prompt.txt") + "4: Doe A. Notes. 2019.\n12: Smith J. Trials.");
}

TEST(reference_fields, NoRefsMeansNotRead) {
  // A reply without a refs array leaves every entry unread, whether the key is missing or holds a
  // string.
  for (json reply : {json{{"items", json::array()}}, json{{"refs", "none"}}}) {
    test::ModelStandin s(json{{"models", {"gemma4:12b"}}, {"default", {{"json", reply}}}});
    const auto out = read(test::standin_config(s), {{1, entry_text(1)}, {2, entry_text(2)}});
    ASSERT_EQ(out.size(), 2u);
    for (const auto& o : out) EXPECT_EQ(o.reason, kNotRead) << reply;
  }
}

}  // namespace
}  // namespace vantorel::reference_fields
