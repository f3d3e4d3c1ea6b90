#include "pdf/render_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "pdf/render_worker.h"
#include "util/diag.h"

extern char** environ;

namespace vantorel::pdf::render_pool {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace rw = render_worker;

namespace {

constexpr unsigned kMaxWorkers = 6;
constexpr int kLowestFd = 10;          // above the worker's fixed descriptors
constexpr uint8_t kMaxAttempts = 2;

// A descriptor moved above the ones the worker is given, so that no dup2 clobbers another.
int raise_fd(int fd) {
  if (fd < 0 || fd >= kLowestFd) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, kLowestFd);
  close(fd);
  return moved;
}

int document_file(ByteView pdf) {
  int fd = raise_fd(memfd_create("vt-render-pdf", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd < 0) return -1;
  for (size_t done = 0; done < pdf.size();) {
    ssize_t n = write(fd, pdf.data() + done, pdf.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

std::string exit_text(int status) {
  if (WIFSIGNALED(status)) return fmt::format("stopped by signal {}", WTERMSIG(status));
  if (WIFEXITED(status)) return fmt::format("stopped with status {}", WEXITSTATUS(status));
  return "stopped";
}

uint32_t big_endian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A PNG whose header names the size the frame claims.
bool is_png_of(const std::vector<uint8_t>& png, uint32_t width, uint32_t height) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return png.size() >= 33 && std::equal(kSignature, kSignature + 8, png.begin()) &&
         std::memcmp(png.data() + 12, "IHDR", 4) == 0 && big_endian(png.data() + 16) == width &&
         big_endian(png.data() + 20) == height && width > 0 && height > 0;
}

}  // namespace

struct Pool::Worker {
  pid_t pid = -1;
  int fd = -1;
  std::vector<uint8_t> in;           // bytes read and not yet parsed
  std::optional<uint32_t> outstanding;  // the page handed out and not yet answered
  Clock::time_point since;              // when it was handed out
  bool alive() const { return pid > 0; }
};

unsigned worker_count(uint32_t pages) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min({pages, cores - 1, kMaxWorkers});
}

uint64_t memory_limit(unsigned workers) {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  constexpr uint64_t kCap = uint64_t{2} << 30;
  if (pages <= 0 || size <= 0) return kCap;
  const uint64_t share = static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) / (std::max(1u, workers) + 1);
  return std::min(kCap, share);
}

std::optional<std::string> worker_program() {
  if (auto named = diag::env("VANTOREL_RENDER_WORKER")) {
    if (access(named->c_str(), X_OK) == 0) return named;
    return std::nullopt;
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path() / "vt-render";
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  if (access(VT_RENDER_DEV_PATH, X_OK) == 0) return std::string(VT_RENDER_DEV_PATH);
  return std::nullopt;
}

Pool::Pool(uint32_t pages, Options options)
    : options_(std::move(options)), results_(pages), attempts_(pages, 0) {
  for (uint32_t i = 0; i < pages; ++i) pending_.insert(i);
}

Pool::~Pool() { stop(); }

namespace {

// Starts one worker on its end of a socket pair; the run's end, or -1.
pid_t spawn_worker(const Options& o, float scale, int document, int& channel) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  const int ours = raise_fd(sv[0]), theirs = raise_fd(sv[1]);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, theirs, rw::kChannelFd);
  posix_spawn_file_actions_adddup2(&fa, document, rw::kDocumentFd);
  std::vector<std::string> args{o.program, "--scale", fmt::format("{}", scale), "--memory",
                                std::to_string(o.memory_limit)};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = o.environment;
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e) envp.push_back(*e);
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, o.program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(theirs);
  if (rc != 0 || ours < 0) {
    if (ours >= 0) close(ours);
    if (rc == 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    return -1;
  }
  fcntl(ours, F_SETFL, fcntl(ours, F_GETFL) | O_NONBLOCK);
  channel = ours;
  return pid;
}

}  // namespace

std::unique_ptr<Pool> Pool::start(ByteView pdf, float scale, uint32_t pages, Options options) {
  if (pages == 0 || options.workers == 0 || options.program.empty()) return nullptr;
  const int document = document_file(pdf);
  if (document < 0) return nullptr;
  std::unique_ptr<Pool> pool(new Pool(pages, std::move(options)));
  const unsigned n = std::min(pool->options_.workers, pages);
  pool->workers_.resize(n);
  for (auto& w : pool->workers_) w.pid = spawn_worker(pool->options_, scale, document, w.fd);
  close(document);
  if (!pool->any_alive()) return nullptr;
  pool->dispatch();
  return pool;
}

std::vector<pid_t> Pool::workers() const {
  std::vector<pid_t> out;
  for (const auto& w : workers_)
    if (w.alive()) out.push_back(w.pid);
  return out;
}

bool Pool::any_alive() const {
  return std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.alive(); });
}

// One page at a time to each idle worker, lowest first: no page waits behind a slow one
// while another worker is free.
void Pool::dispatch() {
  for (auto& w : workers_) {
    if (!w.alive() || w.outstanding || pending_.empty()) continue;
    const uint32_t index = *pending_.begin();
    const auto wire = static_cast<uint16_t>(index);
    if (send(w.fd, &wire, sizeof wire, MSG_NOSIGNAL | MSG_DONTWAIT) != sizeof wire) {
      fail(w, "could not be reached");
      continue;
    }
    pending_.erase(pending_.begin());
    w.since = Clock::now();
    w.outstanding = index;
  }
}

void Pool::fail(Worker& w, const std::string& why) {
  kill(w.pid, SIGKILL);
  int status = 0;
  while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(w.fd);
  w.pid = -1;
  w.fd = -1;
  w.in.clear();
  const std::string reason = why.empty() ? exit_text(status) : why;
  if (!w.outstanding) return;
  const uint32_t current = *std::exchange(w.outstanding, std::nullopt);
  diag::line("render", fmt::format("the render process on page {} {}", current + 1, reason));
  // The page a worker died on may be what killed it: one more try elsewhere, never in-process.
  if (++attempts_[current] < kMaxAttempts && any_alive())
    pending_.insert(current);
  else
    results_[current] = vantorel::fail(fmt::format("render page {}: the render process {}", current + 1, reason));
}

// False when the buffer holds what no worker sends.
bool Pool::take_frame(Worker& w) {
  rw::FrameHeader h;
  std::memcpy(&h, w.in.data(), sizeof h);
  if (h.magic != rw::kMagic || h.ok > 1 || h.length > rw::kMaxPayload || !w.outstanding ||
      h.index != *w.outstanding)
    return false;
  if (w.in.size() - sizeof h < h.length) return true;  // the rest is still on its way
  const auto* body = w.in.data() + sizeof h;
  std::vector<uint8_t> payload(body, body + h.length);
  w.in.erase(w.in.begin(), w.in.begin() + static_cast<ptrdiff_t>(sizeof h + h.length));
  if (h.ok) {
    if (!is_png_of(payload, h.width, h.height)) return false;
    results_[h.index] = RenderedPage{std::move(payload), h.width, h.height};
  } else {
    results_[h.index] = vantorel::fail(std::string(payload.begin(), payload.end()));
  }
  w.outstanding.reset();
  return true;
}

void Pool::receive(Worker& w) {
  uint8_t buffer[1 << 16];
  bool ended = false;
  for (;;) {
    const ssize_t n = read(w.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      ended = true;
      break;
    }
    w.in.insert(w.in.end(), buffer, buffer + n);
  }
  // Frames that arrived before the end still count.
  while (w.in.size() >= sizeof(rw::FrameHeader)) {
    const size_t before = w.in.size();
    if (!take_frame(w)) return fail(w, "sent output that could not be read");
    if (w.in.size() == before) break;
  }
  if (ended) fail(w, "");
}

void Pool::step(std::chrono::milliseconds wait) {
  std::vector<pollfd> fds;
  std::vector<Worker*> owners;
  for (auto& w : workers_) {
    if (!w.alive()) continue;
    fds.push_back({w.fd, POLLIN, 0});
    owners.push_back(&w);
  }
  if (fds.empty()) return;
  if (poll(fds.data(), fds.size(), static_cast<int>(wait.count())) < 0 && errno != EINTR) return;
  for (size_t i = 0; i < fds.size(); ++i)
    if (fds[i].revents) receive(*owners[i]);
  const auto now = Clock::now();
  for (auto& w : workers_)
    if (w.alive() && w.outstanding && now - w.since > options_.page_timeout)
      fail(w, fmt::format("did not finish within {:g} s",
                          std::chrono::duration<double>(options_.page_timeout).count()));
  dispatch();
}

std::optional<Result<RenderedPage>> Pool::take(uint32_t index, const Cancelled& cancelled) {
  if (index >= results_.size()) return std::nullopt;
  // Short waits, so that a cancelled run ends its workers at once.
  constexpr std::chrono::milliseconds kSlice{50};
  while (!results_[index]) {
    if (cancelled && cancelled()) {
      stop();
      return std::nullopt;
    }
    if (!any_alive()) return std::nullopt;
    step(kSlice);
  }
  auto out = std::move(results_[index]);
  results_[index].reset();
  return out;
}

void Pool::stop() {
  // All are signalled before any is waited for: a process takes a while to go, and they go
  // side by side.
  for (auto& w : workers_)
    if (w.alive()) kill(w.pid, SIGKILL);
  for (auto& w : workers_) {
    if (!w.alive()) continue;
    w.outstanding.reset();
    while (waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close(w.fd);
    w.pid = -1;
    w.fd = -1;
  }
}

}  // namespace vantorel::pdf::render_pool
