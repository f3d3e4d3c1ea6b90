#include "native/types.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace vantorel;
using types::Anchor;
using types::Elsewhere;
using types::Section;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
  const char* name;
  Section section;
  const char* text;   // the "section" event: declared order, shortest floats
  const char* value;  // the "sections" list item: sorted keys, widened floats
};

// 1.0 is "1" in the text form and "1.0" once widened; 0.7 keeps its last digits only in the text form.
const Case kCases[] = {
    {"bare", Section{"", 1, {}, {}, 1.0f, 0, "", ""}, R"({"label":"","page":1,"confidence":1,"level":0})",
     R"({"confidence":1.0,"label":"","level":0,"page":1})"},
    {"every member",
     Section{"Methods", 3, Anchor{0.125f, 0.25f, 0.5f, 0.0625f},
             {Elsewhere{5, {}, false}, Elsewhere{6, Anchor{0.5f, 0.5f, 0.25f, 0.125f}, true}}, 0.7f, 2,
             "Figure 2 shows", "methods"},
     R"({"label":"Methods","page":3,"at":{"l":0.125,"t":0.25,"w":0.5,"h":0.0625},)"
     R"("also":[{"page":5},{"page":6,"at":{"l":0.5,"t":0.5,"w":0.25,"h":0.125},"differs":true}],)"
     R"("confidence":0.7,"level":2,"locate":"Figure 2 shows","imrad":"methods"})",
     R"({"also":[{"page":5},{"at":{"h":0.125,"l":0.5,"t":0.5,"w":0.25},"differs":true,"page":6}],)"
     R"("at":{"h":0.0625,"l":0.125,"t":0.25,"w":0.5},"confidence":0.699999988079071,"imrad":"methods",)"
     R"("label":"Methods","level":2,"locate":"Figure 2 shows","page":3})"},
    {"non-finite", Section{"Results", 2, Anchor{kNaN, 0.5f, kInf, -kInf}, {}, kNaN, 1, "", ""},
     R"({"label":"Results","page":2,"at":{"l":null,"t":0.5,"w":null,"h":null},"confidence":null,"level":1})",
     R"({"at":{"h":null,"l":null,"t":0.5,"w":null},"confidence":null,"label":"Results","level":1,"page":2})"},
    {"tiny and huge", Section{"x", 4294967295u, {}, {}, 1e-7f, 255, "", ""},
     R"({"label":"x","page":4294967295,"confidence":1e-07,"level":255})",
     R"({"confidence":1.0000000116860974e-07,"label":"x","level":255,"page":4294967295})"},
    // Labels come from the PDF: quotes, control characters and bad bytes must not break the event.
    {"escapes", Section{"A \"q\" \\ \x01\t\xff end", 1, {}, {}, 0.9f, 0, "caf\xc3\xa9", ""},
     "{\"label\":\"A \\\"q\\\" \\\\ \\u0001\\t\xef\xbf\xbd end\",\"page\":1,\"confidence\":0.9,\"level\":0,"
     "\"locate\":\"caf\xc3\xa9\"}",
     "{\"confidence\":0.8999999761581421,\"label\":\"A \\\"q\\\" \\\\ \\u0001\\t\xef\xbf\xbd end\",\"level\":0,"
     "\"locate\":\"caf\xc3\xa9\",\"page\":1}"},
};

TEST(SectionJson, TextAndValueFormsOfEachCase) {
  for (const Case& c : kCases) {
    EXPECT_EQ(types::json_text(c.section), c.text) << c.name;
    EXPECT_EQ(util::dump(types::to_json(c.section)), c.value) << c.name;
  }
}

TEST(SectionJson, TextFormIsValidJsonWithTheValueFormsMembers) {
  for (const Case& c : kCases) {
    auto parsed = util::parse_json(types::json_text(c.section));
    ASSERT_TRUE(parsed) << c.name << ": " << parsed.error();
    Json value = types::to_json(c.section);
    ASSERT_EQ(parsed->size(), value.size()) << c.name;
    for (const auto& [key, member] : value.items()) EXPECT_TRUE(parsed->contains(key)) << c.name << " " << key;
  }
}

TEST(SectionJson, WriterAppendsToTheBuffer) {
  std::string out = "[";
  types::write_json(out, Elsewhere{7, {}, false});
  out += ',';
  types::write_json(out, Anchor{0.5f, 0.25f, 0.125f, 1.0f});
  out += ']';
  EXPECT_EQ(out, R"([{"page":7},{"l":0.5,"t":0.25,"w":0.125,"h":1}])");
}

TEST(SectionJson, ListValue) {
  EXPECT_EQ(util::dump(types::to_json(std::vector<Section>{})), "[]");
  std::vector<Section> two{{"Introduction", 1, {}, {}, 0.75f, 1, "", "introduction"}, {"Methods", 2, {}, {}, 1.0f, 1, "", ""}};
  EXPECT_EQ(util::dump(types::to_json(two)),
            R"([{"confidence":0.75,"imrad":"introduction","label":"Introduction","level":1,"page":1},)"
            R"({"confidence":1.0,"label":"Methods","level":1,"page":2}])");
}

}  // namespace
