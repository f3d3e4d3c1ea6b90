// Stand-in until trimming lands: the table lines stay as grown.
#include "tables/table_snap.h"

namespace vantorel::table_locate {

void trim(const std::vector<Ln>&, std::vector<size_t>&, KeptWords&) {}

}  // namespace vantorel::table_locate
