#include "native/headings/headings.h"

#include <gtest/gtest.h>

namespace {

using namespace vantorel;
using native::headings::without_title_page_heads;
using types::Anchor;
using types::Section;

Section at(std::string label, uint32_t page, std::optional<Anchor> box = Anchor{0.1f, 0.2f, 0.5f, 0.02f}) {
  return Section{std::move(label), page, box, {}, 0.9f, 0, "", ""};
}

std::vector<std::string> labels(const std::vector<Section>& sections) {
  std::vector<std::string> out;
  for (const auto& s : sections) out.push_back(s.label);
  return out;
}

using Labels = std::vector<std::string>;

TEST(TitlePageHeads, HeadsAboveTheAbstract) {
  const Section journal = at("Research Article", 1);
  const Section later = at("Methods", 3);
  struct Case {
    const char* name;
    std::vector<Section> sections;
    std::optional<native::headings::AbstractStart> start;
    Labels want;
  } cases[] = {
      {"head on the page before", {journal, later}, {{2, 0.1f}}, {"Methods"}},
      {"a body heading above keeps all", {journal, at("1. Introduction", 1), later}, {{2, 0.1f}},
       {"Research Article", "1. Introduction", "Methods"}},
      {"materials and methods above", {journal, at("Materials and Methods", 1)}, {{2, 0.1f}},
       {"Research Article", "Materials and Methods"}},
      {"a body heading below changes nothing", {journal, at("Introduction", 2, Anchor{0.1f, 0.6f, 0.5f, 0.02f})},
       {{2, 0.3f}}, {"Introduction"}},
      {"summary and abstract are not heads", {at("Summary", 1), at("1. Abstract", 1), at("2.\tABSTRACT", 1)},
       {{2, 0.1f}}, {"Summary", "1. Abstract", "2.\tABSTRACT"}},
      {"abstract on page 3", {journal}, {{3, 0.1f}}, {}},
      {"abstract on page 4", {journal}, {{4, 0.1f}}, {"Research Article"}},
      {"no abstract", {journal}, std::nullopt, {"Research Article"}},
      {"same page, ends 0.002 below the start", {at("Letter", 2, Anchor{0.1f, 0.2f, 0.5f, 0.1015f})}, {{2, 0.3f}},
       {}},
      {"same page, ends further below", {at("Letter", 2, Anchor{0.1f, 0.2f, 0.5f, 0.1025f})}, {{2, 0.3f}},
       {"Letter"}},
      {"same page without a box", {at("Letter", 2, std::nullopt)}, {{2, 0.3f}}, {"Letter"}},
      {"later pages keep their order", {at("A", 1), at("B", 2), at("C", 3), at("D", 1)}, {{2, 0.1f}}, {"B", "C"}},
  };
  for (const Case& c : cases) EXPECT_EQ(labels(without_title_page_heads(c.sections, c.start)), c.want) << c.name;
}

}  // namespace
