// Runs a fuzz target without libFuzzer: every seed as it is, then a fixed number of
// mutants of each (bytes changed, cut short, spliced or repeated), from a fixed random
// seed so that every run tries the same inputs. With --seconds it goes on making
// mutants until the time is up (the bench script's long runs).
//
//   replay [--runs N] [--seconds S] [--seed K] FILE_OR_FOLDER...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;
using Input = std::vector<uint8_t>;

Input read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> seeds_of(const std::vector<std::string>& places) {
  std::vector<fs::path> out;
  for (const auto& place : places) {
    if (fs::is_directory(place)) {
      for (const auto& e : fs::directory_iterator(place))
        if (e.is_regular_file()) out.push_back(e.path());
    } else {
      out.emplace_back(place);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Structure-blind changes of the kinds that found faults before: cut at an offset,
// bytes overwritten (often with brackets and digits), a run repeated, two seeds spliced.
Input mutant(const Input& seed, const Input& other, std::mt19937_64& rng) {
  Input m = seed;
  auto at = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  using namespace std::literals;
  static constexpr std::string_view kSpecial = "{}[]\":,0123456789.-eE\\\n\0\xff"sv;
  const int changes = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < changes; ++i) {
    switch (rng() % 5) {
      case 0: m.resize(at(m.size() + 1)); break;
      case 1:
        if (!m.empty()) m[at(m.size())] = static_cast<uint8_t>(rng());
        break;
      case 2:
        if (!m.empty()) m[at(m.size())] = static_cast<uint8_t>(kSpecial[at(kSpecial.size())]);
        break;
      case 3: {
        if (m.empty() || m.size() > (1u << 20)) break;
        size_t from = at(m.size());
        size_t len = 1 + at(std::min<size_t>(64, m.size() - from));
        Input run(m.begin() + static_cast<long>(from), m.begin() + static_cast<long>(from + len));
        size_t times = 1 + at(64);
        for (size_t t = 0; t < times; ++t) m.insert(m.begin() + static_cast<long>(from), run.begin(), run.end());
        break;
      }
      default: {
        size_t keep = at(m.size() + 1);
        m.resize(keep);
        size_t from = at(other.size() + 1);
        m.insert(m.end(), other.begin() + static_cast<long>(from), other.end());
      }
    }
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 100;
  double seconds = 0;
  uint64_t seed = 1;
  std::vector<std::string> places;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::strtod(argv[++i], nullptr);
    } else if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      places.emplace_back(a);
    }
  }
  const auto files = seeds_of(places);
  if (files.empty()) {
    std::fprintf(stderr, "replay: no seed files given\n");
    return 2;
  }
  std::vector<Input> seeds;
  for (const auto& f : files) seeds.push_back(read_all(f));
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

  std::mt19937_64 rng(seed);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long done = 0;
  for (bool more = true; more;) {
    for (const auto& s : seeds) {
      Input m = mutant(s, seeds[rng() % seeds.size()], rng);
      LLVMFuzzerTestOneInput(m.data(), m.size());
      ++done;
    }
    more = seconds > 0 ? std::chrono::steady_clock::now() < until : done < runs * static_cast<long>(seeds.size());
  }
  std::printf("replay: %zu seeds and %ld mutants, no crash\n", seeds.size(), done);
  return 0;
}
