#pragma once
// Small PDFs written object by object, for what no typesetter makes on purpose (an outline
// that loops, hundreds of bold lines on one page, a page no image can hold).
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::test {

// `objects[i]` is the body of object i + 1; object 1 must be the catalog.
inline std::vector<uint8_t> mini_pdf(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  for (size_t offset : offsets) out += fmt::format("{:010} 00000 n \n", offset);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref);
  return {out.begin(), out.end()};
}

inline std::string pdf_stream(const std::string& content) {
  return fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content);
}

struct MiniPage {
  std::string media_box;  // "0 0 612 792"
  std::string text;       // one line in Helvetica
};

// One page per entry, each with its box and its line of text.
inline std::vector<uint8_t> text_pages_pdf(const std::vector<MiniPage>& pages) {
  const size_t first_page = 4;
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += fmt::format("{} 0 R ", first_page + 2 * i);
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()),
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (size_t i = 0; i < pages.size(); ++i) {
    objects.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [{}] /Contents {} 0 R "
                                  "/Resources << /Font << /F1 3 0 R >> >> >>",
                                  pages[i].media_box, first_page + 2 * i + 1));
    objects.push_back(pdf_stream(fmt::format("BT /F1 12 Tf 72 700 Td ({}) Tj ET", pages[i].text)));
  }
  return mini_pdf(objects);
}

}  // namespace vantorel::test
