#pragma once
// Hand-written page texts for the readers that take `pages::Texts`, which only borrows.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "native/pages.h"

namespace vantorel::test {

struct PageTexts {
  std::vector<std::pair<uint32_t, std::string>> pages;
  pages::Texts texts() const {
    pages::Texts out;
    for (const auto& [page, text] : pages) out.push_back({page, text});
    return out;
  }
};

}  // namespace vantorel::test
