/*
 * Holds uploaded bytes under random handles until a later request claims them. put stores them
 * under a fresh 32-character hex handle in a mutex-guarded queue, dropping the oldest once
 * kMaxPending are held, and take or take_all remove them, joining several parts in the order given
 * into a buffer whose pages are touched ahead.
 */
#include "uploads.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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
  // The dropped entry's handle then fails every later claim.
  if (s.pending.size() >= kMaxPending) s.pending.pop_front();
  s.pending.emplace_back(handle, std::move(bytes));
  return handle;
}

std::optional<Bytes> take(const std::string& handle) {
  return take_all({handle});
}

std::optional<Bytes> take_all(const std::vector<std::string>& handles) {
  std::vector<Bytes> parts;
  {
    auto& s = store();
    std::lock_guard lock(s.mu);
    std::vector<decltype(s.pending)::iterator> found;
    for (const auto& h : handles) {
      auto it = std::find_if(s.pending.begin(), s.pending.end(), [&](const auto& p) { return p.first == h; });
      // A missing or repeated handle fails the whole claim before anything is removed, so the
      // other handles stay claimable.
      if (it == s.pending.end() || std::find(found.begin(), found.end(), it) != found.end()) return std::nullopt;
      found.push_back(it);
    }
    for (auto it : found) {
      parts.push_back(std::move(it->second));
      it->first.clear();  // handles are never empty: marks the claimed ones
    }
    std::erase_if(s.pending, [](const auto& p) { return p.first.empty(); });
  }
  if (parts.size() == 1) return std::move(parts[0]);
  size_t total = 0;
  for (const auto& p : parts) total += p.size();
  Bytes out = buffer(total);
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes buffer(size_t n) {
  Bytes out;
  out.reserve(n);
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, data at 0x1010 and n 10000, begin is 0x2000 and end 0x3000: only whole
  // pages inside the buffer are advised.
  auto begin = (reinterpret_cast<uintptr_t>(out.data()) + page - 1) & ~(page - 1);
  auto end = (reinterpret_cast<uintptr_t>(out.data()) + n) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);  // a hint only
#endif
  return out;
}

}  // namespace vantorel::uploads
