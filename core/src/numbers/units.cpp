#include "numbers/units.h"

#include "numbers/text.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::numbers {
namespace {

std::string lower_each(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { out += util::lower_char(c); });
  return out;
}

bool skipped_section(std::string_view head) {
  const std::string_view h = util::trim(head);
  return util::equal_ascii_ci(h, "abstract") || util::to_lower(h).starts_with("reference");
}

bool names_an_interval(std::string_view text) {
  static const util::Regex re(
      R"((?i)\b(?:95\s*%\s*)?C\.?I\.?\b|confidence interval|\bIQR\b|interquartile|\brange\b)");
  return re.test(text);
}

// Each column index's label: the non-empty header texts at that index, top to bottom.
std::vector<std::string> column_labels(const table_llm::TypesetTable& t,
                                       const std::vector<std::vector<std::string>>& texts) {
  std::vector<std::string> labels(t.columns);
  for (size_t col = 0; col < labels.size(); ++col) {
    for (size_t r = 0; r < t.header_rows && r < texts.size(); ++r) {
      if (col >= texts[r].size()) continue;
      const std::string_view part = util::trim(texts[r][col]);
      if (part.empty()) continue;
      if (!labels[col].empty()) labels[col] += ' ';
      labels[col] += part;
    }
  }
  return labels;
}

void add_cells(const article::ArticleDisplayItem& item, const table_llm::TypesetTable& t, std::vector<Unit>& out) {
  std::vector<std::vector<std::string>> texts;
  bool interval = names_an_interval(item.caption);
  for (const auto& row : t.rows) {
    auto& row_texts = texts.emplace_back();
    for (const auto& cell : row) {
      row_texts.push_back(cell_text(cell));
      interval = interval || names_an_interval(row_texts.back());
    }
  }
  const auto labels = column_labels(t, texts);
  for (size_t r = t.header_rows; r < texts.size(); ++r) {
    const auto& row = texts[r];
    if (row.size() < 2) continue;
    const std::string row_label(util::trim(row[0]));
    for (size_t c = 1; c < row.size(); ++c) {
      const std::string_view trimmed = util::trim(row[c]);
      if (trimmed.empty()) continue;
      CellPlace place{row_label, c < labels.size() ? labels[c] : std::string(), r, c, item.page,
                      item.l, item.t, item.w, item.h};
      out.push_back({item.label, std::string(trimmed), std::move(place), row[c], interval, false, false});
    }
  }
}

}  // namespace

std::vector<Unit> units_of(const article::Article& article) {
  std::vector<Unit> out;
  for (const auto& p : article.abstract_paragraphs) out.push_back({"Abstract", {}, std::nullopt, norm(p), false, true});
  for (const auto& s : article.sections) {
    if (skipped_section(s.head)) continue;
    const std::string_view head = util::trim(s.head);
    const std::string label = head.empty() ? "Text" : std::string(head);
    for (const auto& p : s.paragraphs) out.push_back({label, {}, std::nullopt, norm(p)});
  }
  for (const auto& item : article.display_items) {
    if (!util::trim(item.caption).empty())
      out.push_back({item.label, {}, std::nullopt, norm(item.caption), false, false, true});
    if (item.typeset) add_cells(item, *item.typeset, out);
  }
  return out;
}

Source::Source(std::string_view manuscript) {
  static const util::Regex line_number(R"((?m)^\s*\d{1,4}\s+)");
  text_ = lower_each(line_number.replace_all(norm(manuscript), ""));
}

bool Source::contains(std::string_view needle) const {
  return text_.empty() || text_.find(lower_each(needle)) != std::string::npos;
}

bool Source::has(const Unit& unit, std::string_view needle) const { return unit.table || contains(needle); }

Place place_at(const Unit& unit, size_t start, size_t end) {
  if (unit.table) return {unit.label, unit.snippet, unit.table};
  return {unit.label, std::string(snippet(unit.text, start, end, 51, 40)), std::nullopt};
}

}  // namespace vantorel::numbers
