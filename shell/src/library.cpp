// Stand-in until the library lands: the last few PDFs are kept in memory.
#include "library.h"

#include <deque>
#include <mutex>
#include <utility>

namespace vantorel::library {
namespace {

constexpr size_t kKept = 8;

struct Shelf {
  std::mutex mu;
  std::deque<std::pair<std::string, Bytes>> entries;  // oldest first
};

Shelf& shelf() {
  static auto* s = new Shelf;  // never destroyed: detached runs may store at exit
  return *s;
}

}  // namespace

void store_pdf(const std::string& key, const Bytes& pdf) {
  auto& s = shelf();
  std::lock_guard lock(s.mu);
  std::erase_if(s.entries, [&](const auto& e) { return e.first == key; });
  if (s.entries.size() >= kKept) s.entries.pop_front();
  s.entries.emplace_back(key, pdf);
}

Result<Bytes> load_pdf(const std::string& key) {
  auto& s = shelf();
  std::lock_guard lock(s.mu);
  for (const auto& [k, bytes] : s.entries)
    if (k == key) return bytes;
  return fail(kNotStored);
}

}  // namespace vantorel::library
