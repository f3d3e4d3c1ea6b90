#pragma once
// The outcome of one case of a check: no finding when `check` is empty, else exactly one
// with that check and, where given, that headline, calculation and summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numbers/numbers.h"

namespace vantorel::numbers {

struct Expected {
  std::string check;
  std::string headline = "";
  std::string calc = "";
  std::string summary = "";
};

inline void expect_finding(const std::vector<NumberFinding>& found, const Expected& want) {
  if (want.check.empty()) {
    EXPECT_TRUE(found.empty()) << found.front().headline;
    return;
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].check, want.check);
  for (const auto& [got, wanted] : {std::pair{&found[0].headline, &want.headline},
                                    std::pair{&found[0].calc, &want.calc},
                                    std::pair{&found[0].summary, &want.summary}}) {
    if (!wanted->empty()) {
      EXPECT_EQ(*got, *wanted);
    }
  }
}

}  // namespace vantorel::numbers
