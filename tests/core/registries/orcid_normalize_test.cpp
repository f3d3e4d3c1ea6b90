#include <gtest/gtest.h>

#include "registries/openalex.h"

namespace openalex = vantorel::openalex;

TEST(orcid_normalize, FindsTheFirstIdUpperCased) {
  struct Case {
    const char* text;
    std::optional<std::string> want;
  } cases[] = {
      {"https://orcid.org/0000-0002-1825-0097", "0000-0002-1825-0097"},
      {"http://orcid.org/0000-0000-1000-003x", "0000-0000-1000-003X"},
      {"https://ORCID.org/0000-0000-1000-011X/", "0000-0000-1000-011X"},
      {"0000-0002-1825-0097", "0000-0002-1825-0097"},
      {"see orcid.org/0000-0001-5109-3700?lang=en", "0000-0001-5109-3700"},
      {"id 10000-0002-1825-00971", "0000-0002-1825-0097"},                      // anywhere, even inside a longer run
      {"0000-0002-182X-0097 then 0000-0002-1825-0097", "0000-0002-1825-0097"},  // X only at the very end
      {"https://orcid.org/0000-0002-1825-009", std::nullopt},
      {"https://orcid.org/0000 0002 1825 0097", std::nullopt},
      {"https://orcid.org/", std::nullopt},
      {"\xd9\xa0\xd9\xa0\xd9\xa0\xd9\xa0-0002-1825-0097", std::nullopt},  // Arabic-Indic digits are no iD
      {"", std::nullopt},
      {"\xff\xfe 0000-0002-1825-0097", "0000-0002-1825-0097"},  // bytes that are not UTF-8 do no harm
  };
  for (const auto& c : cases) EXPECT_EQ(openalex::normalize_orcid(c.text), c.want) << c.text;
}
