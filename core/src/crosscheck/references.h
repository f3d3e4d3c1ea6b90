#pragma once
// Reference usage: which entries of the reference list the text cites and where, which
// in-text citations name no entry, and which entries are printed twice.
#include <string>
#include <string_view>

#include "crosscheck/crosscheck.h"
#include "native/bib.h"
#include "native/pages.h"

namespace vantorel::crosscheck {

// Numbered, superscript and name-and-year citations linked to the kept entries.
RefUsage references_usage(const bib::Bibliography& bib, const pages::Runs& runs, const pages::Texts& texts);

// Whether an entry of the list counts as a reference rather than a stray table row or caption.
bool is_real_reference(const bib::BibEntry& entry);

// Whether an author text reads like names: no digits or brackets, a run of two letters.
bool name_like(std::string_view text);

// The text two printings of one entry share: "authors|title" lower-cased, or the title alone.
std::string ref_content_key(const bib::BibEntry& entry);

// Whether a marker that links no entry still reads as a citation (a name and a year, or a
// bracketed number list).
bool looks_like_citation(const bib::CitationMarker& marker);

}  // namespace vantorel::crosscheck
