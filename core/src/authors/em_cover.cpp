// reconcile and vision_read are stand-ins until the authors card is rebuilt from a sheet.
#include "authors/em_cover.h"

#include <algorithm>

#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::em_cover {
namespace {

struct Field {
  std::string key;
  std::vector<std::string> values;
};

// The sheet's key lines and the value lines under each, up to the footer.
std::vector<Field> fields_of(std::string_view text) {
  static const util::Regex key_line(R"(^([A-Z][A-Za-z/ ]{1,38}):\s*(.*)$)");
  std::vector<Field> fields;
  for (std::string_view raw : util::lines(text)) {
    std::string_view line = util::trim(raw);
    if (line.empty()) continue;
    if (util::to_lower(line).starts_with("powered by editorial manager")) break;
    if (auto m = key_line.search(line)) {
      fields.push_back({std::string(util::trim(m->str(line, 1))), {}});
      if (std::string_view v = util::trim(m->str(line, 2)); !v.empty()) fields.back().values.emplace_back(v);
    } else if (!fields.empty()) {
      fields.back().values.emplace_back(line);
    }
  }
  return fields;
}

const std::vector<std::string>& values_of(const std::vector<Field>& fields, std::string_view key) {
  static const std::vector<std::string> kNone;
  auto it = std::ranges::find_if(fields, [&](const Field& f) { return util::equal_ascii_ci(f.key, key); });
  return it == fields.end() ? kNone : it->values;
}

std::string joined(const std::vector<std::string>& values, std::string_view sep) {
  std::string out;
  for (const std::string& v : values) {
    if (!out.empty()) out += sep;
    out += v;
  }
  return out;
}

// The lines above the draft banner, when there are any below the first line.
std::string title_above_banner(std::string_view text) {
  std::vector<std::string> ls;
  for (std::string_view raw : util::lines(text))
    if (std::string_view l = util::trim(raw); !l.empty()) ls.emplace_back(l);
  auto banner = std::ranges::find_if(ls, [](const std::string& l) {
    return util::to_lower(l).find("manuscript draft") != std::string::npos;
  });
  if (banner == ls.end() || banner - ls.begin() < 2) return "";
  return util::collapse_ws(joined(std::vector<std::string>(ls.begin() + 1, banner), " "));
}

// The sheet's own label lines ("Corresponding Author's Institution: ...") that its key
// pattern leaves among the values.
bool label_line(std::string_view line) {
  constexpr std::string_view kLabel = "corresponding author";
  return line.size() >= kLabel.size() && util::equal_ascii_ci(line.substr(0, kLabel.size()), kLabel);
}

void read_corresponding(const std::vector<std::string>& values, EmCover& c) {
  if (values.empty()) return;
  c.corresponding_author = author_name(values[0]).value_or("");
  std::vector<std::string> rest;
  for (size_t i = 1; i < values.size(); ++i)
    if (!label_line(values[i])) rest.push_back(values[i]);
  auto country = std::ranges::find_if(rest.rbegin(), rest.rend(), [](const std::string& l) { return is_country(l); });
  if (country != rest.rend()) c.country = *country;
  std::erase_if(rest, [](const std::string& l) { return is_country(l); });
  c.corresponding_affiliation = joined(rest, ", ");
}

}  // namespace

bool is_country(std::string_view line) {
  std::string_view t = util::trim(line);
  if (t.empty() || t.size() > 60) return false;
  return std::ranges::any_of(t, [](char c) { return c >= 'A' && c <= 'Z'; }) &&
         std::ranges::all_of(t, [](char c) { return (c >= 'A' && c <= 'Z') || c == ' ' || c == '-'; });
}

std::optional<std::string> author_name(std::string_view line) {
  std::string_view t = util::trim(line.substr(0, line.find(',')));
  while (!t.empty() && ((t.back() >= '0' && t.back() <= '9') || t.back() == '*')) t.remove_suffix(1);
  t = util::trim(t);
  bool letter = false;
  util::for_each_char(t, [&](char32_t c, size_t, size_t) { letter = letter || util::is_alphabetic(c); });
  if (!letter || util::word_count(t) > 6) return std::nullopt;
  return std::string(t);
}

std::optional<EmCover> parse(std::string_view page_text) {
  const std::string lower = util::to_lower(page_text);
  const bool cover = lower.find("powered by editorial manager") != std::string::npos ||
                     (lower.find("--manuscript draft--") != std::string::npos &&
                      lower.find("manuscript number") != std::string::npos);
  if (!cover) return std::nullopt;
  const std::vector<Field> fields = fields_of(page_text);
  EmCover c;
  for (const std::string& line : values_of(fields, "order of authors"))
    if (auto name = author_name(line)) c.author_order.push_back(std::move(*name));
  read_corresponding(values_of(fields, "corresponding author"), c);
  c.title = util::collapse_ws(joined(values_of(fields, "full title"), " "));
  if (c.title.empty()) c.title = title_above_banner(page_text);
  c.manuscript_number = std::string(util::trim(joined(values_of(fields, "manuscript number"), " ")));
  c.article_type = std::string(util::trim(joined(values_of(fields, "article type"), " ")));
  const std::string keywords = joined(values_of(fields, "keywords"), " ");
  size_t start = 0;
  for (size_t at = 0; at <= keywords.size(); ++at) {
    if (at < keywords.size() && keywords[at] != ',' && keywords[at] != ';') continue;
    if (std::string_view k = util::trim(std::string_view(keywords).substr(start, at - start)); !k.empty())
      c.keywords.emplace_back(k);
    start = at + 1;
  }
  return c;
}

authors::AuthorUsage reconcile(authors::AuthorUsage card, const EmCover&) { return card; }

std::optional<Reading> vision_read(const llm::VlmConfig&, const pdf::Bytes&) { return std::nullopt; }

}  // namespace vantorel::em_cover
