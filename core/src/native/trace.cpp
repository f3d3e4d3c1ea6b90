#include "native/trace.h"

#include <set>
#include <string>

namespace vantorel::native::trace {
namespace {

struct Notes {
  bool recording = false;
  std::set<std::string, std::less<>> ids;
};

thread_local Notes notes;

}  // namespace

void fire(std::string_view rule) {
  if (!notes.recording) return;
  notes.ids.emplace(rule);
}

}  // namespace vantorel::native::trace
