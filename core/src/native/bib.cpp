/*
 * Turns the native reader's reference entries and citation markers into bib records and writes
 * them out as JSON. from_native parses each entry's text into fields with native::fields::parse
 * and copies each marker as it stands. It numbers both lists from 0 in input order and fills
 * first_page and title_key. It leaves list_start, abstract_at and body_start unset for the native
 * reader to fill. The to_json overloads nest a Place inside entries and markers and leave out
 * unset optional fields.
 */
#include "native/bib.h"

#include <utility>

#include "native/fields.h"
#include "native/text/text.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::bib {
namespace {

BibEntry entry_of(const native::bibliography::Entry& e, uint32_t index) {
  native::fields::Fields f = native::fields::parse(e.text);
  BibEntry b;
  b.authors = std::move(f.authors);
  b.title = std::move(f.title);
  b.rest = std::move(f.rest);
  b.group_authors = std::move(f.group_authors);
  // The stored text is the raw entry text with whitespace collapsed, not rebuilt from the parsed
  // fields.
  b.text = util::collapse_ws(e.text);
  b.first_author_family = std::move(f.first_author_family);
  b.year = f.year;
  // Every entry gets a position here, so from_native can read front().position->page without a
  // check.
  b.position = Place{e.page, e.l, e.t, e.w, e.h};
  b.index = index;
  b.has_initials = f.has_initials;
  b.has_year = f.year.has_value();
  b.numbered = e.number.has_value();
  return b;
}

CitationMarker marker_of(const native::citations::Marker& m, uint64_t index) {
  return {m.text, m.numbers, m.snippet, Place{m.page, m.l, m.t, m.w, m.h}, index};
}

}  // namespace

Bibliography Bibliography::from_native(std::span<const native::bibliography::Entry> entries,
                                       std::span<const native::citations::Marker> markers, std::string_view title) {
  Bibliography bib;
  bib.markers.reserve(markers.size());
  for (size_t i = 0; i < markers.size(); ++i) bib.markers.push_back(marker_of(markers[i], i));
  bib.entries.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) bib.entries.push_back(entry_of(entries[i], util::sat_u32(i)));
  // For an empty entry list first_page stays unset, and to_json then writes no "first_page" key.
  if (!bib.entries.empty()) bib.first_page = bib.entries.front().position->page;
  bib.title_key = native::text::alnum_key(title);
  bib.marker_count = util::sat_u32(markers.size());
  return bib;
}

Json to_json(const Place& p) {
  return {{"page", p.page}, {"l", util::f32(p.l)}, {"t", util::f32(p.t)}, {"w", util::f32(p.w)}, {"h", util::f32(p.h)}};
}

Json to_json(const BibEntry& e) {
  Json o{{"index", e.index},          {"text", e.text},
         {"authors", e.authors},      {"title", e.title},
         {"rest", e.rest},            {"has_initials", e.has_initials},
         {"has_year", e.has_year},    {"numbered", e.numbered}};
  // group_authors is written only when non-empty; first_author_family and year only when set.
  util::put_nonempty(o, "group_authors", e.group_authors);
  util::put_opt(o, "first_author_family", e.first_author_family);
  util::put_opt(o, "year", e.year);
  if (e.position) o["position"] = to_json(*e.position);
  return o;
}

Json to_json(const CitationMarker& m) {
  Json o{{"index", m.index}, {"text", m.text}, {"ref_numbers", m.ref_numbers}, {"snippet", m.snippet}};
  if (m.position) o["position"] = to_json(*m.position);
  return o;
}

Json to_json(const Bibliography& b) {
  Json o{{"entries", util::json_array(b.entries)},
         {"markers", util::json_array(b.markers)},
         {"title_key", b.title_key},
         {"marker_count", b.marker_count}};
  // These three keys appear only once the native reader has set the fields, since from_native
  // leaves them empty.
  if (b.list_start) o["list_start"] = native::citations::to_json(*b.list_start);
  util::put_opt(o, "first_page", b.first_page);
  if (b.abstract_at) o["abstract_at"] = pages::to_json(*b.abstract_at);
  if (b.body_start) o["body_start"] = pages::to_json(*b.body_start);
  return o;
}

}  // namespace vantorel::bib
