// Reference entries read into authors, title, rest and year from their text alone.
#include "native/fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vantorel::native;

struct Case {
  const char* entry;
  const char* authors;
  const char* title;
  const char* rest;
  std::vector<std::string> group_authors;
  std::optional<std::string> first_family;
  std::optional<uint32_t> year;
  bool has_initials;
};

void expect_fields(const Case& c) {
  const fields::Fields f = fields::parse(c.entry);
  SCOPED_TRACE(c.entry);
  EXPECT_EQ(f.authors, c.authors);
  EXPECT_EQ(f.title, c.title);
  EXPECT_EQ(f.rest, c.rest);
  EXPECT_EQ(f.group_authors, c.group_authors);
  EXPECT_EQ(f.first_author_family, c.first_family);
  EXPECT_EQ(f.year, c.year);
  EXPECT_EQ(f.has_initials, c.has_initials);
}

TEST(Fields, CommonReferenceShapes) {
  const Case cases[] = {
      // Vancouver: cut after the last initials, year from the rest.
      {"[3] Smith J, Jones A. Title of paper. J Med. 2001;5:1-2.", "Smith J, Jones A", "Title of paper",
       "J Med. 2001;5:1-2.", {}, "Smith", 2001, true},
      // Year in parentheses at the very end after "Family, I." authors.
      {"Smith, J., Jones, A. & Brown, B. Title of the article. Nature 123, 45-67 (2019).",
       "Smith J, Jones A, Brown B", "Title of the article", "Nature 123, 45-67 (2019).", {}, "Smith", 2019, true},
      // Year in parentheses right after the authors.
      {"Smith, J. A., & Jones, B. (2019). Title of work. Journal, 5(2), 1-10.", "Smith JA, Jones B",
       "Title of work", "Journal, 5(2), 1-10.", {}, "Smith", 2019, true},
      // Full names ended by a lower-case word and a full stop; year after the last comma.
      {"John Smith, Ann Jones and Bob Brown. A study of things. Journal of Stuff, 2018.",
       "Smith J, Jones A, Brown B", "A study of things", "Journal of Stuff, 2018.", {}, "Smith", 2018, true},
      // A group author reads no name.
      {"World Health Organization. Global report on diabetes. Geneva: WHO; 2016.", "", "Global report on diabetes",
       "Geneva: WHO; 2016.", {"World Health Organization"}, std::nullopt, 2016, false},
      // A quoted title loses its quotes and the comma inside them.
      {"Smith J. \u201cA quoted title,\u201d Journal 2010.", "Smith J", "A quoted title", "Journal 2010.", {},
       "Smith", 2010, true},
      // A year only inside the title is still the year; none anywhere gives none.
      {"Smith J. Lessons of 1999 revisited. Journal.", "Smith J", "Lessons of 1999 revisited", "Journal.", {},
       "Smith", 1999, true},
      {"Smith J. Undated title. Journal 12:3.", "Smith J", "Undated title", "Journal 12:3.", {}, "Smith", std::nullopt,
       true},
  };
  for (const Case& c : cases) expect_fields(c);
}

TEST(Fields, NamesInitialsAndTruncation) {
  const Case cases[] = {
      // Hyphenated initials lose the hyphen; three names and "et al" keep all three.
      {"12. Smith JR, Brown A-B, Lee C, et al. Effects of heat on cells. Nature. 2019;5:1-10.",
       "Smith JR, Brown AB, Lee C, et al.", "Effects of heat on cells", "Nature. 2019;5:1-10.", {}, "Smith", 2019,
       true},
      {"Smith J, Jones A, Brown B, Lee C, Kim D, Park E, Chen F. Big study. Lancet 2020;1:2.",
       "Smith J, Jones A, Brown B, et al.", "Big study", "Lancet 2020;1:2.", {}, "Smith", 2020, true},
      {"Smith J, Jones A, Brown B, Lee C, et al. Big study. Lancet 2020;1:2.", "Smith J, Jones A, Brown B, et al.",
       "Big study", "Lancet 2020;1:2.", {}, "Smith", 2020, true},
      // Six names stay six.
      {"Smith J, Jones A, Brown B, Lee C, Kim D, Park E. Big study. Lancet 2020;1:2.",
       "Smith J, Jones A, Brown B, Lee C, Kim D, Park E", "Big study", "Lancet 2020;1:2.", {}, "Smith", 2020, true},
      // "?" stays in the title; a letter after the year goes.
      {"Lee K-H, Park J. A title? Journal, 2015a.", "Lee KH, Park J", "A title?", "Journal, 2015a.", {}, "Lee", 2015,
       true},
      // A lone leading capital is dropped.
      {"A Smith J, Jones A. Title. J Med 2001;1:2.", "Smith J, Jones A", "Title", "J Med 2001;1:2.", {}, "Smith",
       2001, true},
      // The line-end hyphen marker inside a name is not part of it.
      {"Smith J, Jo\u0002nes A. Title. J Med 2001;1:2.", "Smith J, Jones A", "Title", "J Med 2001;1:2.", {}, "Smith",
       2001, true},
      // Line breaks and runs of spaces count as one space.
      {"  [7]\tSmith J,\n  Jones A.  Title\r\nof paper. J Med. 2001.", "Smith J, Jones A", "Title of paper",
       "J Med. 2001.", {}, "Smith", 2001, true},
  };
  for (const Case& c : cases) expect_fields(c);
}

TEST(Fields, YearAtTheEndNeedsFamilyCommaInitialsElseFirstParenthesisedYear) {
  // "Smith J." is not "Family, I.", so the year in parentheses after the authors is read.
  expect_fields({"Smith J. (2019). Title. Journal (2020).", "Smith J", "Title", "Journal (2020).", {}, "Smith", 2019,
                 true});
}

TEST(Fields, EmptyEntriesGiveEmptyFields) {
  for (const char* entry : {"", "[1]", "  12.  ", "\n\t"}) {
    expect_fields({entry, "", "", "", {}, std::nullopt, std::nullopt, false});
  }
}

TEST(Fields, SplitTitle) {
  struct Split {
    const char* text;
    const char* title;
    const char* rest;
  };
  const Split cases[] = {
      {"  Title of paper. J Med. 2001.  ", "Title of paper", "J Med. 2001."},
      {"Why now? Journal 5.", "Why now?", "Journal 5."},
      {"Stop! 2001 edition.", "Stop!", "2001 edition."},
      {"\u201cQuoted.\u201d Rest here", "Quoted", "Rest here"},
      {"\"Plain quotes\", Rest", "Plain quotes", "Rest"},
      {"no sentence end here..", "no sentence end here", ""},
      {"...", "", ""},
      {"", "", ""},
  };
  for (const Split& c : cases) {
    const fields::TitleRest tr = fields::split_title(c.text);
    EXPECT_EQ(tr.title, c.title) << c.text;
    EXPECT_EQ(tr.rest, c.rest) << c.text;
  }
}

TEST(Fields, AuthorsFromChoosesTheLongestReading) {
  struct Authors {
    const char* text;
    const char* authors;
  };
  const Authors cases[] = {
      // One name with initials after and one with initials first: the later reading wins.
      {"Smith J, A. Jones", "Smith J"},
      {"Smith J and Jones A", "Smith J, Jones A"},
      {"Smith J, Jones A, and Lee C", "Smith J, Jones A, Lee C"},
      {"Smith J & Jones A.:", "Smith J, Jones A"},
      {"J. Smith, A. Jones", "Smith J, Jones A"},
      {"J.-P. Martin, A. B. Lee", "Martin JP, Lee AB"},
      // One full name counts only with a (lower-case) "et al".
      {"John Smith et al", "Smith J, et al."},
      {"John Smith Et Al", ""},
      {"van der Berg, H., & Osei, P.", "van der Berg H, Osei P"},
      // Control characters go, a no-break space stays (and so splits the family name).
      {"Smith J, Jo\x02nes A\xc2\x85", "Smith J, Jones A"},
      {"van\u00a0der Berg, H., & Osei, P.", "der Berg H, Osei P"},
  };
  for (const Authors& c : cases) EXPECT_EQ(fields::authors_from(c.text).authors, c.authors) << c.text;
}

}  // namespace
