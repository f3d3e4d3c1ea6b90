// The name forms of the model's author reading and its grounding in the printed text:
// what the page does not print is dropped, keys become affiliation texts, repeats merge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authors/author_llm.h"

namespace vantorel::author_llm {
namespace {

using Strings = std::vector<std::string>;

KeyedAuthor author(std::string name, Strings keys = {}, bool corresponding = false) {
  return {std::move(name), std::move(keys), corresponding};
}

Strings names_of(const authors::AuthorUsage& card) {
  Strings out;
  for (const auto& a : card.authors) out.push_back(a.name);
  return out;
}

TEST(AuthorLlmGround, FoldedFormsAndSurnames) {
  EXPECT_EQ(unaccented(U'ř'), U'r');
  EXPECT_EQ(unaccented(U'Ł'), U'L');
  EXPECT_EQ(unaccented(U'Ÿ'), U'Y');
  EXPECT_EQ(unaccented(U'ß'), U'ß');
  EXPECT_EQ(unaccented(U'Æ'), U'Æ');

  const std::pair<const char*, const char*> folds[] = {
      {"Müller-Lüdenscheidt", "mullerludenscheidt"},
      {"e\u0301", "e"},
      {"Jean-Luc O'Brien", "jeanlucobrien"},
      {"ÉMILE Đurić", "emileđuric"},  // Đ is not in the table: only lower-cased
      {"Straße 12", "straße12"},
      {"— , ;", ""},
  };
  for (const auto& [text, want] : folds) EXPECT_EQ(fold(text), want) << text;

  const std::pair<const char*, const char*> surnames[] = {
      {"John Smith MD", "smith"}, {"John Smith, PhD", "smith"}, {"Jane O", "jane"},
      {"John Smith, Ph.D.", "ph"},  // the dots split Ph.D. and D is too short
      {"José Martínez-López", "lopez"}, {"Anna Dvor\u030C\u00E1k", "dvorak"}, {"MD, MSc", ""}, {"", ""},
  };
  for (const auto& [name, want] : surnames) EXPECT_EQ(surname(name), want) << name;
}

TEST(AuthorLlmGround, InTitleTakesWholeContentWords) {
  const std::string title = "Outcomes of the ALPHA Trial Group cohort";
  EXPECT_TRUE(in_title("The ALPHA Trial Group", title));
  EXPECT_TRUE(in_title("alpha trial", title));
  EXPECT_FALSE(in_title("ALPHA Trial Gro", title)) << "whole words only";
  EXPECT_FALSE(in_title("The Outcomes", title)) << "one content word is not enough";
  EXPECT_FALSE(in_title("Trial Group", ""));
}

TEST(AuthorLlmGround, AffiliationsSurviveOnlyWhenTheirStartIsPrinted) {
  const std::string page =
      "Jane Smith1\n1 Massachusetts Institute of Technology (MIT), Boston\n2 Harvard\n"
      "3 Department of Physics, University of Eastmoor, Eastmoor\n4 Depart-\nment of Chemistry";
  struct Case {
    const char* text;
    bool kept;
  };
  const Case cases[] = {
      {"MIT", false},  // under 6 bytes folded, though printed
      {"Harvard", true},
      {"Harvard Medical School", false},
      {"Department of Physics, University of Westmoor", true},  // the first 24 folded characters are printed
      {"Department of Phisics, University of Eastmoor", false},
      {"Department of Chemistry", true},  // the line-end hyphen and break fold away
  };
  for (const auto& c : cases) {
    KeyedReading r{{{"1", c.text}}, {author("Jane Smith", {"1"})}};
    const auto card = ground_keyed_with(std::move(r), page, "");
    EXPECT_EQ(card.affiliations, c.kept ? Strings{c.text} : Strings{}) << c.text;
    EXPECT_EQ(card.authors.at(0).affiliations, card.affiliations) << c.text;
  }
}

TEST(AuthorLlmGround, RepeatedTextsAndKeysShareAnEntry) {
  const std::string page = "A Smith1, B Jones3, C Brown2\nDepartment Alpha\nDepartment Beta\nDepartment Gamma";
  KeyedReading r{{{"1", "Department  Alpha"},
                  {"3", "Department Alpha"},  // the same text under another key
                  {"", "Department Alpha"},   // no key: nothing changes
                  {"1", "Department Beta"},   // a new text under a known key joins that entry
                  {"2", "Department\nGamma"},
                  {"2", "Department Gamma"}},  // already listing the key: nothing changes
                 {author("A Smith", {"1"}), author("B Jones", {"3"}), author("C Brown", {"2", "2"})}};
  const auto card = ground_keyed_with(std::move(r), page, "");
  EXPECT_EQ(card.affiliations, (Strings{"Department Alpha; Department Beta", "Department Gamma"}));
  ASSERT_EQ(card.authors.size(), 3u);
  EXPECT_EQ(card.authors[0].affiliations, Strings{"Department Alpha; Department Beta"});
  EXPECT_EQ(card.authors[1].affiliations, Strings{"Department Alpha; Department Beta"}) << "keyed 1|3";
  EXPECT_EQ(card.authors[2].affiliations, Strings{"Department Gamma"}) << "a text once";
}

TEST(AuthorLlmGround, KeyRangesAndLists) {
  // Entries keyed 1 to 31 and a to e, each with its own printed text.
  std::string page = "Jane Smith\n";
  std::vector<KeyedAffiliation> entries;
  auto add = [&](const std::string& key) {
    const std::string text = "Laboratory number " + key + " of Eastmoor";
    page += text + "\n";
    entries.push_back({key, text});
  };
  for (int k = 1; k <= 31; ++k) add(std::to_string(k));
  for (char k = 'a'; k <= 'e'; ++k) add(std::string(1, k));

  struct Case {
    Strings keys;
    Strings want;  // the keys of the affiliations the author gets
  };
  Strings thirty;
  for (int k = 1; k <= 30; ++k) thirty.push_back(std::to_string(k));
  const Case cases[] = {
      {{"1-3"}, {"1", "2", "3"}},
      {{"1–30"}, thirty},
      {{"1–31"}, {}},  // more than 30 keys: the piece stays one unknown key
      {{"5—2"}, {}},
      {{"+02-3"}, {"2", "3"}},
      {{"b–d"}, {"b", "c", "d"}},
      {{"1, 2;3"}, {"1", "2", "3"}},
      {{"A", " 2 "}, {"a", "2"}},  // letter case ignored
      {{"1-", "-", "9"}, {"9"}},
      {{"2", "1-2"}, {"2", "1"}},  // each text once, in key order
  };
  for (const auto& c : cases) {
    KeyedReading r{entries, {author("Jane Smith", c.keys)}};
    const auto card = ground_keyed_with(std::move(r), page, "");
    Strings want;
    for (const auto& k : c.want) want.push_back("Laboratory number " + k + " of Eastmoor");
    ASSERT_EQ(card.authors.size(), 1u);
    EXPECT_EQ(card.authors[0].affiliations, want) << c.keys.at(0);
    EXPECT_EQ(card.affiliations.size(), entries.size());
  }
}

TEST(AuthorLlmGround, NamesLoseHonorificsAndMustBePrinted) {
  const std::string page = "Jane Smith, Drew Smith, Dr.Kim Lee\nSchool of Nursing";
  struct Case {
    const char* name;
    const char* kept;  // nullptr: dropped
  };
  const Case cases[] = {
      {"Prof Jane Smith", "Jane Smith"}, {"Professor Jane  Smith", "Jane Smith"}, {" Mrs. Jane Smith", "Jane Smith"},
      {"Drew Smith", "Drew Smith"},      {"Dr.Kim Lee", "Dr.Kim Lee"},            {"Jane Doe", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto card = ground_keyed_with({{}, {author(c.name)}}, page, "");
    EXPECT_EQ(names_of(card), c.kept ? Strings{c.kept} : Strings{}) << c.name;
    EXPECT_EQ(card.available, c.kept != nullptr);
    EXPECT_FALSE(card.verified);
  }
  // The extra text grounds affiliations, never names.
  const auto card = ground_keyed_with({{{"1", "Faculty of Medicine, Oslo"}}, {author("Jane Smith", {"1"}), author("Ola Nordmann")}},
                                      page, "1 Faculty of Medicine, Oslo\nOla Nordmann");
  EXPECT_EQ(names_of(card), Strings{"Jane Smith"});
  EXPECT_EQ(card.authors[0].affiliations, Strings{"Faculty of Medicine, Oslo"});
}

TEST(AuthorLlmGround, SplitNamesJoinAndRepeatedPersonsMerge) {
  const std::string page =
      "Maria Garcia Lopez1, J. Smith1, John Smith2*, Jo Smith1\n1 Department Alpha\n2 Department Beta";
  const std::vector<KeyedAffiliation> list = {{"1", "Department Alpha"}, {"2", "Department Beta"}};
  auto card = ground_keyed_with(
      {list, {author("Maria"), author("Garcia Lopez", {"1"}), author("J. Smith", {"1"}), author("John Smith", {"2"}, true)}},
      page, "");
  EXPECT_EQ(names_of(card), (Strings{"Maria Garcia Lopez", "J. Smith"}));
  EXPECT_EQ(card.authors[0].affiliations, Strings{"Department Alpha"});
  EXPECT_EQ(card.authors[1].affiliations, (Strings{"Department Alpha", "Department Beta"}));
  EXPECT_TRUE(card.authors[1].corresp) << "the merged person keeps the flag";

  // "Jo" is no initial of "John"; pieces the page does not print whole stay apart.
  auto apart = ground_keyed_with(
      {list, {author("Jo Smith", {"1"}), author("John Smith", {"2"}), author("Maria"), author("Lopez Garcia")}}, page, "");
  EXPECT_EQ(names_of(apart), (Strings{"Jo Smith", "John Smith", "Maria", "Lopez Garcia"}));

  // Without affiliations the authors come with empty lists.
  auto bare = ground_keyed_with({{}, {author("Jo Smith", {"1"})}}, page, "");
  ASSERT_EQ(bare.authors.size(), 1u);
  EXPECT_TRUE(bare.authors[0].affiliations.empty());
  EXPECT_TRUE(bare.affiliations.empty());
  EXPECT_TRUE(bare.available);

  const auto empty = ground_keyed_with({}, page, "");
  EXPECT_TRUE(empty.authors.empty() && empty.affiliations.empty() && !empty.available && !empty.verified);
}

}  // namespace
}  // namespace vantorel::author_llm
