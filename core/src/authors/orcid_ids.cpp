// Candidates: iDs written in the page text or carried by links, with the text
// around each. Tying them to authors is still a stand-in: no iD is set yet.
#include "authors/orcid_ids.h"

#include <algorithm>
#include <compare>

#include "registries/orcid.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::orcid_ids {
namespace {

constexpr size_t kBeforeChars = 300;
constexpr size_t kAfterChars = 80;

bool registry_prefix(std::string_view id) { return id.starts_with("0000-") || id.starts_with("0009-"); }

bool known(const std::vector<Candidate>& list, std::string_view id) {
  return std::ranges::any_of(list, [&](const Candidate& c) { return c.orcid == id; });
}

Candidate around(std::string orcid, std::string_view before, std::string_view after, uint32_t page, bool from_link) {
  return Candidate{std::move(orcid), std::string(util::last_chars(before, kBeforeChars)),
                   std::string(util::first_chars(after, kAfterChars)), page, from_link};
}

// The runs of the link's line, left to right.
std::vector<const pdf::TextRun*> line_runs(const pdf::OrcidLink& link, const std::vector<pdf::TextRun>& runs) {
  const float cy = link.t + link.h / 2;
  std::vector<const pdf::TextRun*> out;
  for (const auto& r : runs)
    if (r.t - 0.6f * r.h <= cy && cy <= r.t + 1.6f * r.h) out.push_back(&r);
  std::ranges::stable_sort(out, [](const pdf::TextRun* a, const pdf::TextRun* b) {
    return std::strong_order(a->l, b->l) < 0;
  });
  return out;
}

}  // namespace

std::vector<Candidate> text_candidates(const pages::Texts& texts) {
  static const util::Regex id_pattern(R"(\b(\d{4})-\s{0,3}(\d{4})-\s{0,3}(\d{4})-\s{0,3}(\d{3}[\dXx])\b)");
  std::vector<Candidate> out;
  for (const auto& [page, text] : texts) {
    for (const auto& m : id_pattern.find_all(text)) {
      std::string id = std::string(m.str(text, 1)) + "-" + std::string(m.str(text, 2)) + "-" +
                       std::string(m.str(text, 3)) + "-" + util::to_upper(m.str(text, 4));
      if (!registry_prefix(id) || !orcid::well_formed(id) || orcid::with_check_digit(id.substr(0, 18)) != id ||
          known(out, id))
        continue;
      out.push_back(around(std::move(id), text.substr(0, m.start()), text.substr(m.end()), page, false));
    }
  }
  return out;
}

std::vector<Candidate> link_candidates(const std::vector<pdf::OrcidLink>& links, const pages::Runs& runs,
                                       const std::vector<Candidate>& skip) {
  std::vector<Candidate> out;
  for (const auto& link : links) {
    if (link.orcid.size() < 5 || !registry_prefix(link.orcid) || !orcid::check_digit_ok(link.orcid)) continue;
    if (known(skip, link.orcid) || known(out, link.orcid)) continue;
    const auto* page_runs = pages::runs_on(runs, link.page);
    if (!page_runs) continue;
    const float cx = link.l + link.w / 2;
    std::string left, right;
    for (const auto* r : line_runs(link, *page_runs)) {
      auto& side = r->l + r->w / 2 <= cx ? left : right;
      if (!side.empty()) side.push_back(' ');
      side += r->text;
    }
    out.push_back(around(link.orcid, left, right, link.page, true));
  }
  return out;
}

void apply(const llm::VlmConfig&, authors::AuthorUsage&, const std::vector<Candidate>&) {}

}  // namespace vantorel::orcid_ids
