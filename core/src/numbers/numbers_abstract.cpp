// Stand-ins until the abstract check lands: no question is asked.
#include "numbers/numbers_abstract.h"

namespace vantorel::numbers_abstract {

std::pair<std::vector<Ask>, uint32_t> asks(const article::Article&, std::string_view) { return {}; }

std::vector<numbers::NumberFinding> judge(const llm::VlmConfig&, const std::vector<Ask>&) { return {}; }

}  // namespace vantorel::numbers_abstract
