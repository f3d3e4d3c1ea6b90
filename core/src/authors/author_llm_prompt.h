/*
 * Holds the instruction lines that both the keyed and the listed prompt append. These are the
 * authors line, which asks for the "Name|markers|*" strings the parsers read, the rule for study
 * groups and for what is not an author, and the separator placed just before the page text.
 */
#pragma once
// The lines the keyed and the listed prompt share: who counts as an author.
#include <string_view>

namespace vantorel::author_llm {

inline constexpr std::string_view kAuthorsLine =
    R"(- "authors": every author in printed order, one string per PERSON (never repeat a person): the full name, )"
    R"(then "|" and the markers printed after that name that point into the affiliation list (comma-separated), )"
    R"(then "|*" only for an author marked as corresponding (an asterisk, an e-mail, a "Corresponding author" )"
    R"(line). The name only: no degrees (MD, PhD, MSc), no markers, no titles (Dr, Prof).)";

inline constexpr std::string_view kGroupsLine =
    R"(- A consortium or study group printed in the author list is one author entry, marked or not, named as )"
    R"(printed: "…, Jane Doe, on behalf of the ALPHA Trial Group" gives "ALPHA Trial Group|". People listed as )"
    R"(its members under a "study group", "collaborators" or "investigators" heading are not authors: leave them )"
    R"(out. Not authors: institutions, journal names, keywords, a running head, submission-system boilerplate.)";

inline constexpr std::string_view kInputLines = "\n\nINPUT:\n";

}  // namespace vantorel::author_llm
