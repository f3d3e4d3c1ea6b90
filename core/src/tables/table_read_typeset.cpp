// Stand-in until the typesetting lands: every reading is refused.
#include "tables/table_read.h"

namespace vantorel::table_read {

Reading typeset(const Grid&, const std::vector<table_locate::Word>&) {
  return std::unexpected(Problems{"typesetting is not built yet"});
}

}  // namespace vantorel::table_read
