// The run hands every counts event the eight structure tiles and the provenance event the ledger.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "run_support.h"

namespace vantorel::analysis {
namespace {

TEST(tiles_audit_in_the_run, EveryCountsEventCarriesTheTilesAndProvenanceTheLedger) {
  const auto bytes = test::fixture_bytes("intake-article.pdf");
  const auto run = test::analyse(bytes, test::rendered(bytes));
  ASSERT_TRUE(run.outcome) << run.outcome.error();

  const std::set<std::string> eight{"abstract", "affiliations", "authors", "body",
                                    "display",  "figures",      "references", "tables"};
  const auto counts = test::payloads(run.events, "counts");
  ASSERT_FALSE(counts.empty());
  for (size_t i = 0; i < counts.size(); ++i) {
    SCOPED_TRACE(i);
    std::set<std::string> names;
    for (const auto& [name, tile] : counts[i]["tiles"].items()) {
      names.insert(name);
      const std::string state = tile["state"];
      EXPECT_TRUE(state == "verified" || state == "needs_review" || state == "unavailable") << state;
      if (state == "verified") {
        EXPECT_EQ(tile.size(), 1u) << tile.dump();
      }
    }
    names.erase("keywords");
    EXPECT_EQ(names, eight);
  }

  const auto provenance = test::payloads(run.events, "provenance");
  ASSERT_EQ(provenance.size(), 1u);
  const Json& ledger = provenance[0]["ledger"];
  ASSERT_FALSE(ledger.empty());
  EXPECT_TRUE(ledger[0].get<std::string>().starts_with("counts: refs ")) << ledger.dump();
  EXPECT_EQ(run.outcome->ledger.size(), ledger.size());
}

}  // namespace
}  // namespace vantorel::analysis
