#pragma once
// The line builder works on references to the runs of a working list and copies
// run texts only when it assembles a line.
#include "pdf/page.h"

namespace vantorel::native::lines {

// A read-only reference to one run; two references are the same run when equal.
using RunRef = const pdf::TextRun*;

}  // namespace vantorel::native::lines
