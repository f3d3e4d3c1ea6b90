// The name tools the registry modules share.
#include <gtest/gtest.h>

#include "registries/names.h"

namespace openalex = vantorel::openalex;

// Each case pairs a printed byline with the query lookup_name should build from it. Titles,
// degrees, suffixes, footnote markers, emphasis stars, bracketed text and repeated commas or
// spaces all go, and a byline made only of markers gives the empty query.
TEST(openalex_names, PrintedNamesCleanIntoQueries) {
  struct Case {
    const char* printed;
    const char* query;
  } cases[] = {
      {"Prof. Dr. Jane Q. Doe, PhD\u00b9*", "Jane Q. Doe"},
      {"Doe, John,, MD", "Doe, John"},
      {"**Ada Lovelace**\u2020", "Ada Lovelace"},
      {"Alan Turing (alan@example.org)", "Alan Turing"},
      {"Mary   Shelley\u2074,", "Mary Shelley"},
      {"dr  mx Sam Lee, M.Sc., FRCP (Edin)", "Sam Lee"},
      {"Grace Hopper Jr.", "Grace Hopper"},
      {"Drake Bell", "Drake Bell"},  // a title needs its own word
      {"12\u00b3*#", ""},
      {"", ""},
  };
  // Streaming the printed form after the check labels whichever case fails.
  for (const auto& c : cases) EXPECT_EQ(openalex::lookup_name(c.printed), c.query) << c.printed;
}

// normalize_name lower-cases text and strips diacritics. It turns hyphens and runs of punctuation
// or spaces into single spaces and trims both ends. Precomposed and combining spellings of a
// letter reach the same form, while a non-Latin letter such as the Greek capital omega is only
// lower-cased.
TEST(openalex_names, NormalisedFormsFoldAndSplit) {
  struct Case {
    const char* text;
    const char* form;
  } cases[] = {
      {"\u00c5ngstr\u00f6m-\u0141ukasz", "angstrom lukasz"},
      {"M\u00fcller", "muller"},
      {"Mu\u0308ller", "muller"},         // a combining mark is dropped
      {"Stra\u00dfe", "strase"},          // the table folds ß to a single s
      {"\u0160koda \u0130zmir", "skoda izmir"},  // İ lower-cases to i and a combining dot
      {"Ω-3 fatty  acids", "\u03c9 3 fatty acids"},
      {"\u1e9e", "s"},
      {"  ,;  ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(openalex::normalize_name(c.text), c.form) << c.text;
}

// The cases show what names_agree needs. First and last names must agree after cleaning, a name of
// one word never agrees, and neither does an initial in place of the first name. Middle names may
// be missing on one side, but present initials must match in order, and run-together initials such
// as QR count as Q. R.
TEST(openalex_names, NamesAgreeOnFirstLastAndInitialsInOrder) {
  struct Case {
    const char* printed;
    const char* registry;
    bool agree;
  } cases[] = {
      {"J. Doe", "J. Doe", false},  // an initial alone never agrees
      {"J. Doe", "John Doe", false},
      {"John Doe", "John Q. Doe", true},
      {"John Doe", "John Quincy Doe", true},
      {"John Q. R. Doe", "John R. Q. Doe", false},
      {"John QR Doe", "John Q. R. Doe", true},
      {"John Quincy Doe", "John Q Doe", true},
      {"John Q. Doe", "John R. Doe", false},
      {"Dr. Jos\u00e9 M\u00fcller\u00b9", "Jose Muller", true},
      {"John Doe", "John Smith", false},
      {"John", "John", false},
      {"Jo Doe", "Jo Doe", true},
  };
  // Both names are streamed so a failure shows the exact pair.
  for (const auto& c : cases) EXPECT_EQ(openalex::names_agree(c.printed, c.registry), c.agree) << c.printed << " / " << c.registry;
}

// institution_named returns a candidate only when enough of its significant words occur in the
// affiliation. Going by these cases, one of two shared words is too few, two of three suffices,
// and small words such as "of" do not count.
TEST(openalex_names, InstitutionNamedByItsSignificantWords) {
  const std::string affiliation = "Department of Medicine, University of Oxford, UK";
  using Names = std::vector<std::string>;
  EXPECT_EQ(openalex::institution_named(affiliation, Names{"University of Oxford"}), "University of Oxford");
  EXPECT_EQ(openalex::institution_named(affiliation, Names{"University of Cambridge"}), std::nullopt);
  EXPECT_EQ(openalex::institution_named(affiliation, Names{"School of Medicine"}), std::nullopt);
  // The first qualifying name in list order wins.
  EXPECT_EQ(openalex::institution_named(affiliation, Names{"School of Medicine", "University of Cambridge",
                                                           "Oxford University Hospitals", "University of Oxford"}),
            "Oxford University Hospitals");
  // A name with a single significant word does not qualify, even when that word occurs in the
  // affiliation.
  EXPECT_EQ(openalex::institution_named("Department of Medicine", Names{"Medicine"}), std::nullopt);
}
