#pragma once
// Name-and-year citations linked to reference entries: markers that name an organisation
// or other whole-name author, then the first author's surname and year in the page texts.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "native/bib.h"
#include "native/pages.h"
#include "native/parsed.h"

namespace vantorel::crosscheck {

// A mention at a marker's or an entry's place; page 0 and a zero box without one.
Mention mention_at(std::string snippet, const std::optional<bib::Place>& place);

}  // namespace vantorel::crosscheck

namespace vantorel::crosscheck::author_year {

// Reference number -> its mentions, ascending.
using MentionMap = std::map<uint32_t, std::vector<Mention>>;

// A kept entry whose author part is one whole name (an organisation).
struct NameItem {
  uint32_t index = 0;
  std::vector<std::string> names;
  std::optional<uint32_t> year;
};

// A kept entry with the surname of its first personal author.
struct SurnameItem {
  std::string surname;
  uint32_t index = 0;
  std::optional<uint32_t> year;
};

// The whole-name and surname lists of the kept entries (ascending indices), in list order.
std::vector<NameItem> name_list(const std::vector<bib::BibEntry>& entries, const std::vector<uint32_t>& kept);
std::vector<SurnameItem> surname_list(const std::vector<bib::BibEntry>& entries, const std::vector<uint32_t>& kept);

// Links markers carrying a year to whole-name entries that are not cited yet; adds the
// mentions and answers the `index` of every marker it linked.
std::set<uint64_t> link_markers(const std::vector<bib::CitationMarker>& markers, const std::vector<NameItem>& names,
                                const std::set<uint32_t>& cited, MentionMap& mentions);

// Finds the surname and year of every uncited entry on the pages before the list page
// (every page when it is unknown); at most one mention per entry.
void search_pages(std::optional<uint32_t> list_page, const pages::Runs& runs, const pages::Texts& texts,
                  const std::vector<SurnameItem>& surnames, const std::set<uint32_t>& cited, MentionMap& mentions);

// Appends each list of `from` to the list of the same number in `into`.
void merge_into(MentionMap& into, MentionMap&& from);

}  // namespace vantorel::crosscheck::author_year
