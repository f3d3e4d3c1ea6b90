// Stand-in until the page-image store lands: generations and puts are kept, but no
// request is answered with an image yet.
#include "pagestore.h"

#include <map>
#include <mutex>

#include "threads.h"

namespace vantorel::pagestore {
namespace {

struct Store {
  std::mutex mu;
  uint64_t generation = 0;
  std::map<uint32_t, Bytes> pages;
};

Store& store() {
  static auto* s = new Store;  // never destroyed: detached runs may put at exit
  return *s;
}

}  // namespace

uint64_t begin(Bytes, float) {
  auto& s = store();
  std::lock_guard lock(s.mu);
  s.pages.clear();
  return ++s.generation;
}

void put(uint64_t generation, uint32_t page, Bytes png) {
  auto& s = store();
  std::lock_guard lock(s.mu);
  if (generation == s.generation) s.pages[page] = std::move(png);
}

uint64_t generation() {
  auto& s = store();
  std::lock_guard lock(s.mu);
  return s.generation;
}

void handle_request(scheme::Request, scheme::Responder respond) {
  threads::spawn_detached("page request", [respond = std::move(respond)] { respond(scheme::Response{}); });
}

}  // namespace vantorel::pagestore
