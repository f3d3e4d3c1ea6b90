// The heading-level prompt and the reading of the model's reply.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "structure/toc_levels.h"

namespace vantorel::toc_levels {
namespace {

using Labels = std::vector<std::string>;

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

Labels repeated(const std::string& prefix, size_t n) {
  Labels out;
  for (size_t i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  while (n-- > 0) out += piece;
  return out;
}

TEST(TocLevels, ReasonPromptGolden) {
  // The first exact occurrence opens a section ("2 methods" in lower case is not it);
  // openings are cut at 220 characters (not bytes) and their white space collapsed;
  // a label the body lacks gets an empty opening; only 40 bold lines go.
  const Labels labels{"Abstract", "1 Introduction", "2 Methods", "2.1 Participants", "Funding"};
  const std::string body =
      "Abstract\n We asked   whether\twarm light helps.\n\n1 Introduction Sleep is poor in care homes, see 2 methods.\n"
      "2 Methods The trial   ran in twelve homes.\n2.1 Participants " +
      repeat("Résidents âgés ", 20) + "\n2 Methods again later.";
  Labels bold{"Evening light exposure"};
  for (const auto& b : repeated("Bold line ", 40)) bold.push_back(b);

  const std::string golden = read_text(test::fixture_path("golden/reason-prompt.txt"));
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(reason_prompt(labels, body, bold), golden);
}

TEST(TocLevels, PromptOpeningsStopOnceTheirBudgetIsSpent) {
  // Each opening line is "\n[Label N] " and 219 letters: 230 bytes for labels 1-9, 231
  // after. The 39th brings the openings to exactly 9000 bytes, so no 40th follows.
  const Labels labels = repeated("Label ", 60);
  std::string body;
  for (const auto& l : labels) body += l + " " + repeat("x", 230) + "\n";
  const std::string prompt = reason_prompt(labels, body, {});
  const std::string head = "\n60. Label 60\n\nHOW EACH DETECTED SECTION BEGINS:";
  const size_t start = prompt.find(head);
  ASSERT_NE(start, std::string::npos) << "every label is numbered";
  const std::string openings = prompt.substr(start + head.size());
  EXPECT_EQ(openings.size(), 9000u);
  EXPECT_TRUE(openings.ends_with("\n[Label 39] " + repeat("x", 219))) << "no bold part without bold lines";
}

TEST(TocLevels, ParseReasoning) {
  const Labels labels{"Introduction", "2 Methods", "2.1 Participants"};
  struct Case {
    const char* name;
    std::string reply;
    std::vector<ReasonHeading> expected;
  };
  const std::vector<Case> cases{
      {"numbers, a new heading and roles", R"({"sections":["1|1|i","+|1|m|Materials and methods","3|2|m"]})",
       {{"Introduction", 1, "introduction"},
        {"Materials and methods", 1, "methods"},
        {"2.1 Participants", 2, "methods"}}},
      {"text around the object", R"(Here you are: {"sections":["2|1|Results"]} Hope it helps {.)",
       {{"2 Methods", 1, "results"}}},
      {"pieces trimmed, long role names lower-cased",
       R"({"sections":[" 1 | +2 | Discussion ", "+|3|O|  New heading |extra|more", "2|2|o|ignored"]})",
       {{"Introduction", 2, "discussion"}, {"New heading", 3, "other"}, {"2 Methods", 2, "other"}}},
      {"unreadable levels and roles give 0 and nothing",
       R"({"sections":["1|256|x","2|-1","3","1|2.5|methodology","+1|7| i"]})",
       {{"Introduction", 0, ""}, {"2 Methods", 0, ""}, {"2.1 Participants", 0, ""}, {"Introduction", 0, ""},
        {"Introduction", 7, "introduction"}}},
      {"numbers out of range, '-' and short new headings are dropped",
       R"({"sections":["0|1|i","4|1|i","-|1|i","x|1|i","|1|i","+|1|m","+|1|m| ","99999999999|1|i","2|1|r"]})",
       {{"2 Methods", 1, "results"}}},
      {"objects: members as given, missing ones empty",
       R"({"sections":[{"text":"Results","level":2,"role":"Results","note":1},{},{"level":255}]})",
       {{"Results", 2, "Results"}, {"", 0, ""}, {"", 255, ""}}},
      {"objects with a wrong member are dropped",
       R"({"sections":[{"text":5},{"level":256},{"level":-1},{"level":2.0},{"level":"2"},{"role":["m"]},)"
       R"({"text":"Ok"}]})",
       {{"Ok", 0, ""}}},
      {"other values are dropped", R"({"sections":[1,null,true,["1|1|i"],"1|1|i"]})",
       {{"Introduction", 1, "introduction"}}},
      {"sections not an array", R"({"sections":"1|1|i"})", {}},
      {"no sections member", R"({"headings":["1|1|i"]})", {}},
      {"no object", "1|1|i", {}},
      {"braces in the wrong order", R"(} "sections" {)", {}},
      {"unparsable slice", R"({"sections":["1|1|i"]} and {oops})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_reasoning_for(c.reply, labels), c.expected) << c.name;
}

TEST(TocLevels, NumberingStripAndHeadingShape) {
  for (auto [text, stripped] : std::vector<std::pair<const char*, const char*>>{
           {"  2.1 Study design ", "Study design"},
           {"3.2.1) Doses", "Doses"},
           {"IV. Results", "Results"},
           {"iv) results", "results"},
           {"12. Limits", "Limits"},
           {"123 Main Street", "123 Main Street"},
           {"Discussion", "Discussion"},
           {"Mixed models", "Mixed models"},
           {"2.1", "2.1"},
       })
    EXPECT_EQ(strip_numbering(text), stripped) << text;
  for (auto [text, like] : std::vector<std::pair<const char*, bool>>{
           {"Materials and methods", true},
           {"One two three four five six seven eight nine ten", true},
           {"One two three four five six seven eight nine ten eleven", false},
           {"We did this.", false},
           {"Why sleep?  ", false},
           {"Stop!", false},
           {"   ", false}})
    EXPECT_EQ(is_heading_like(text), like) << text;
}

}  // namespace
}  // namespace vantorel::toc_levels
