// pipeline::Window: each observer operation becomes its event with the payload keys
// the front end reads.
#include <gtest/gtest.h>

#include "host.h"
#include "pipeline.h"

namespace vantorel::pipeline {
namespace {

Json keys_of(const Json& o) {
  Json keys = Json::array();
  for (const auto& [k, v] : o.items()) keys.push_back(k);
  return keys;
}

struct Report {
  const char* event;
  std::function<void(analysis::Observer&)> call;
  const char* keys;  // JSON array of the payload's keys, sorted
};

void PrintTo(const Report& r, std::ostream* os) { *os << r.event; }

class pipeline_observer : public testing::TestWithParam<Report> {};

TEST_P(pipeline_observer, SendsItsEventWithThePayloadKeys) {
  host::Host host;
  Window window(host.app());
  GetParam().call(window);
  auto events = host.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, GetParam().event);
  EXPECT_EQ(keys_of(events[0].payload), Json::parse(GetParam().keys)) << util::dump(events[0].payload);
}

article::ArticleDisplayItem table_item() {
  article::ArticleDisplayItem item;
  item.kind = "table";
  item.number = 2;
  item.continued.push_back({5, 0.1f, 0.1f, 0.8f, 0.3f, 2.1f});
  return item;
}

INSTANTIATE_TEST_SUITE_P(
    operations, pipeline_observer,
    testing::Values(
        Report{"stage", [](auto& o) { o.stage("structure"); }, R"(["id"])"},
        Report{"status", [](auto& o) { o.status("Reading the title…"); }, R"(["text"])"},
        Report{"counts", [](auto& o) { o.counts(payload::CountsPayload{}); },
               R"(["abstractText","abstractWords","authors","authorsPending","bodyText","bodyWords","displayItems",
                   "figures","keywords","pagesRead","pagesTotal","references","tables","tiles","title"])"},
        Report{"crosscheck", [](auto& o) { o.crosscheck(crosscheck::CrossCheck{}); },
               R"(["authors","figures","invariants","numbers","numbersChecked","references","tables"])"},
        Report{"article", [](auto& o) { o.article(article::Article{}); },
               R"(["abstractParagraphs","displayItems","frontMatter","sections","typesetting"])"},
        Report{"section", [](auto& o) { o.section(types::Section{"Methods", 3, {}, {}, 0.9f, 0, "", ""}); },
               R"(["confidence","label","level","page"])"},
        Report{"sections", [](auto& o) { o.sections({}); }, R"(["sections"])"},
        Report{"provenance", [](auto& o) { o.provenance(engine::stamp("gemma4:12b", "native"), {"a", "b"}); },
               R"(["engine","ledger"])"},
        Report{"table", [](auto& o) { o.table(2, nullptr); }, R"(["number","typeset"])"},
        Report{"tableSeat", [](auto& o) { o.table_seat(table_item()); },
               R"(["absent","aspect","continued","h","l","number","t","w"])"}),
    [](const auto& info) { return std::string(info.param.event); });

TEST(pipeline_observer, PayloadsCarryTheValuesTheyWereGiven) {
  host::Host host;
  Window window(host.app());
  window.table(2, nullptr);
  table_llm::TypesetTable t{2, 1, {{{{{"N"}}, 1, 0}, {}}}, {}};
  window.table(3, &t);
  window.table_seat(table_item());
  window.provenance(engine::stamp("gemma4:12b", "vision"), {"ledger line"});
  window.section(types::Section{"Results", 4, types::Anchor{0.1f, 0.7f, 0.3f, 0.02f}, {}, 0.7f, 2, "", "results"});
  window.sections({types::Section{"Results", 4, {}, {}, 0.7f, 0, "", ""}});
  auto e = host.events();
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].payload, (Json{{"number", 2}, {"typeset", nullptr}}));
  EXPECT_EQ(e[1].payload["typeset"], Json::parse(R"({"columns":2,"headerRows":1,"rows":[[{"segs":[{"text":"N"}]},{}]]})"));
  // The continuation crops keep the reading view's widened form.
  EXPECT_EQ(util::dump(e[2].payload["continued"]),
            R"([{"aspect":2.0999999046325684,"h":0.30000001192092896,"l":0.10000000149011612,"page":5,"t":0.10000000149011612,"w":0.800000011920929}])");
  const Json& engine = e[3].payload["engine"];
  EXPECT_EQ(engine["structure"], "vision");
  EXPECT_EQ(engine["schema"], 1);
  EXPECT_EQ(engine["parser"], 148);
  EXPECT_EQ(engine["revision"].get<std::string>().size(), 12u);
  EXPECT_EQ(e[3].payload["ledger"], Json::array({"ledger line"}));
  // One section goes out in the shortest float form, the list in the widened one.
  EXPECT_EQ(util::dump(e[4].payload),
            R"({"at":{"h":0.02,"l":0.1,"t":0.7,"w":0.3},"confidence":0.7,"imrad":"results","label":"Results","level":2,"page":4})");
  EXPECT_EQ(util::dump(e[5].payload), R"({"sections":[{"confidence":0.699999988079071,"label":"Results","level":0,"page":4}]})");
}

}  // namespace
}  // namespace vantorel::pipeline
