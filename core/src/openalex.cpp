#include "openalex.h"

namespace vantorel::openalex {

// Stand-in until the registry sender lands: no OpenAlex answer has been seen.
std::optional<uint64_t> allowance_spent_until() { return std::nullopt; }

}  // namespace vantorel::openalex
