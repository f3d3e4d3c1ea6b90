// Stand-in until the caption steps land: no caption line is found, so the other steps
// never run.
#include "tables/table_snap.h"

namespace vantorel::table_locate {

void caption_line(Fit&) {}
bool caption_band(Fit&) { return true; }
void caption_lines(Fit&) {}
bool caption_cut(Fit&) { return true; }

}  // namespace vantorel::table_locate
