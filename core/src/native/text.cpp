// Stand-in until the shared line classifiers land: no line opens a caption.
#include "native/text.h"

namespace vantorel::native::text {

bool caption_start(std::string_view) { return false; }

}  // namespace vantorel::native::text
