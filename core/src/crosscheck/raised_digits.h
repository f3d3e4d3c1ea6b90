#pragma once
// Superscript citation numbers, found from the geometry of the text runs: a smaller run of
// digits sitting raised right after a word.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "native/pages.h"
#include "native/parsed.h"

namespace vantorel::crosscheck {

// One group of raised digits and the run it follows.
struct RaisedGroup {
  std::string before;   // the text of the run the group follows
  std::string digits;   // the raised run's trimmed text, then its continuations, each after one space
  std::string context;  // up to 72 characters leading up to the group, from a word on
  uint32_t page = 0;
  float l = 0, t = 0, w = 0, h = 0;  // the box of the run the group follows
};

// The raised groups in page and run order. Without a body start page 1 is never examined;
// with one, nothing before it is.
std::vector<RaisedGroup> raised_digit_groups(std::span<const native::lines::PageRuns> pages, std::optional<pages::PageTop> body_start);

// The places each reference number is cited by raised digits (at most 12 per number); a
// number n counts only when n - 1 is among the citable entry indices.
std::map<uint32_t, std::vector<Mention>> superscript_citations(std::span<const native::lines::PageRuns> pages,
                                                               const std::set<uint32_t>& citable,
                                                               std::optional<pages::PageTop> body_start);

}  // namespace vantorel::crosscheck
