#pragma once
// The figures and tables a manuscript defines and where its text refers to them:
// caption numbers (appendix captions set apart), the appendix start after the reference
// list, supplementary captions, captions set at 90 degrees, and in-text mentions.
// Every reader derives the page lines anew from the runs; none keeps state or fails.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "native/pages.h"
#include "native/parsed.h"
#include "util/json.h"

namespace vantorel::crosscheck {

// A supplementary figure or table, with where its label is printed.
struct SupplementaryItem {
  std::string kind;  // "figure" or "table"
  std::string label;
  std::string id;
  uint32_t page = 0;
  std::string caption;
  float l = 0, t = 0, w = 0, h = 0;
  std::vector<Mention> mentions;
};
Json to_json(const SupplementaryItem& s);

}  // namespace vantorel::crosscheck

namespace vantorel::native::displays {

// One caption line found.
struct CaptionHit {
  std::string kind;  // "figure" or "table"
  uint32_t number = 0;
  uint32_t page = 0;
  float left = 0;
  float top = 0;
};

struct AppendixItem {
  std::string kind;
  uint32_t number = 0;
  bool operator==(const AppendixItem&) const = default;
};

struct CaptionNumbers {
  std::vector<uint32_t> figures;  // ascending, no repeats, appendix numbers removed
  std::vector<uint32_t> tables;
  std::vector<AppendixItem> appendix;  // in caption order; a number may repeat
};

// Where the appendix heading stands.
struct AppendixStart {
  uint32_t page = 0;
  bool right = false;  // on the right-hand side of the page
  float top = 0;
};

// The place of the reference list's first entry.
struct ReferenceStart {
  uint32_t page = 0;
  float top = 0;
  float left = 0;
};

// A caption set at 90 degrees; the edges as the rotated region gives them.
struct Rotated {
  std::string text;
  std::string kind;
  uint32_t number = 0;
  uint32_t page = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
};

Json to_json(const AppendixItem& a);
Json to_json(const CaptionNumbers& c);

CaptionNumbers caption_numbers(const pages::Runs& pages, std::optional<AppendixStart> appendix);
std::optional<AppendixStart> appendix_start(const pages::Runs& pages, std::optional<ReferenceStart> references);
// The hits after the appendix numbered above every hit of their kind before it.
std::vector<AppendixItem> appendix_items(std::span<const CaptionHit> hits, std::optional<AppendixStart> appendix);
std::vector<crosscheck::SupplementaryItem> supplementary_captions(const pages::Runs& pages);
std::vector<Rotated> rotated(const pages::Runs& pages);
// Mentions above the reference list's start (its left edge is not read).
parsed::DisplayMentions mentions(const pages::Runs& pages, std::optional<ReferenceStart> references);

}  // namespace vantorel::native::displays
