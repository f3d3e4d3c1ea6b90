#include "uploads.h"

#include <deque>
#include <mutex>
#include <random>
#include <utility>

namespace vantorel::uploads {
namespace {

struct Store {
  std::mutex mu;
  std::deque<std::pair<std::string, Bytes>> pending;  // oldest first
};

Store& store() {
  static auto* s = new Store;  // never destroyed: detached threads may claim at exit
  return *s;
}

// Unguessable, so a page cannot claim bytes it did not upload.
std::string new_handle() {
  static const char* hex = "0123456789abcdef";
  std::random_device rd;  // the kernel's random source
  std::string out;
  for (int i = 0; i < 4; ++i) {
    uint32_t v = rd();
    for (int k = 0; k < 8; ++k, v >>= 4) out += hex[v & 15];
  }
  return out;
}

}  // namespace

std::string put(Bytes bytes) {
  std::string handle = new_handle();
  auto& s = store();
  std::lock_guard lock(s.mu);
  if (s.pending.size() >= kMaxPending) s.pending.pop_front();
  s.pending.emplace_back(handle, std::move(bytes));
  return handle;
}

std::optional<Bytes> take(const std::string& handle) {
  auto& s = store();
  std::lock_guard lock(s.mu);
  for (auto it = s.pending.begin(); it != s.pending.end(); ++it) {
    if (it->first != handle) continue;
    Bytes out = std::move(it->second);
    s.pending.erase(it);
    return out;
  }
  return std::nullopt;
}

}  // namespace vantorel::uploads
