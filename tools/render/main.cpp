// vt-render --scale S --memory BYTES: the render worker the analysis run starts. It reads
// page indexes from descriptor 3, renders them from the PDF on descriptor 4 and answers on 3.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pdf/render_worker.h"

#ifdef VT_RENDER_TEST_SWITCHES
#include <fcntl.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "util/diag.h"
#endif

namespace rw = vantorel::pdf::render_worker;

namespace {

#ifdef VT_RENDER_TEST_SWITCHES
// The test build's switches: VT_RENDER_TEST="slow:1,abort:2,hang:3,garbage:4,hold:5" (pages
// from 1) makes the worker slow on, abort on, hang on or answer nonsense for those pages, or
// hold the page until the test opens the FIFO named by VT_RENDER_GATE for writing.
bool test_switch(int channel, uint16_t index) {
  static const std::string spec = vantorel::diag::env("VT_RENDER_TEST").value_or("");
  std::istringstream in(spec);
  for (std::string item; std::getline(in, item, ',');) {
    const auto colon = item.find(':');
    if (colon == std::string::npos || std::stoul(item.substr(colon + 1)) != index + 1u) continue;
    const std::string what = item.substr(0, colon);
    if (what == "slow") std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (what == "abort") std::abort();
    if (what == "hang") pause();
    if (what == "hold") {
      static const std::string gate = vantorel::diag::env("VT_RENDER_GATE").value_or("");
      const int fd = open(gate.c_str(), O_RDONLY);
      if (fd >= 0) close(fd);
    }
    if (what == "garbage") {
      const char junk[64] = "this is not a frame";
      return write(channel, junk, sizeof junk) >= 0;
    }
  }
  return false;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // A worker never outlives the run that started it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 1;
  float scale = 0;
  unsigned long long memory = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--scale") == 0) scale = std::strtof(argv[i + 1], nullptr);
    if (std::strcmp(argv[i], "--memory") == 0) memory = std::strtoull(argv[i + 1], nullptr, 10);
  }
  if (!(scale > 0)) return 2;
  if (memory > 0) rw::limit_memory(memory);
#ifdef VT_RENDER_TEST_SWITCHES
  return rw::serve(scale, test_switch);
#else
  return rw::serve(scale, {});
#endif
}
