#pragma once
// Section and page-text tables for the heading-level tests.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "loopback.h"
#include "models/llm.h"
#include "native/pages.h"
#include "native/text/text.h"
#include "native/types.h"
#include "page_texts.h"

namespace vantorel::test {

using PageTable = PageTexts;

// Where a printed heading starts in the heading key of its page's text.
inline size_t position_of(const PageTable& table, uint32_t page, std::string_view label) {
  for (const auto& [p, text] : table.pages)
    if (p == page) return native::text::heading_key(text).find(native::text::heading_key(label));
  return 0;
}

// What the tests compare of a section.
struct Row {
  std::string label;
  uint32_t page = 0;
  unsigned level = 0;
  float confidence = 0;
  std::string imrad;
  bool operator==(const Row&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.label << " p" << r.page << " L" << r.level << " c" << r.confidence << " " << r.imrad << "}";
  }
};
using Rows = std::vector<Row>;

// Detected sections come with confidence 0.9.
inline types::Section section(std::string label, uint32_t page, uint8_t level = 0, std::string imrad = "") {
  return {.label = std::move(label), .page = page, .confidence = 0.9f, .level = level, .imrad = std::move(imrad)};
}

inline Rows with_inserted(Rows rows, size_t at, Row row) {
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  return rows;
}

inline Rows rows_of(const std::vector<types::Section>& sections) {
  Rows out;
  for (const auto& s : sections) out.push_back({s.label, s.page, s.level, s.confidence, s.imrad});
  return out;
}

// A chat server that gives one status and reply text to the prompts holding `marker`
// (all prompts when it is empty) and 503 to the others; it keeps the prompts it answered.
class ChatServer {
 public:
  ChatServer(int status, std::string content, std::string marker = "") {
    srv_.server.Post("/api/chat", [this, status, content, marker](const httplib::Request& req, httplib::Response& res) {
      const auto prompt = Json::parse(req.body)["messages"][0]["content"].get<std::string>();
      if (prompt.find(marker) == std::string::npos) {
        res.status = 503;
        return;
      }
      {
        std::lock_guard lock(mu_);
        prompts_.push_back(prompt);
      }
      res.status = status;
      res.set_content(Json{{"message", {{"role", "assistant"}, {"content", content}}}, {"done", true}}.dump(),
                      "application/json");
    });
    srv_.start();
  }
  std::string url() const { return srv_.url(); }
  llm::VlmConfig cfg() const {
    llm::VlmConfig c;
    c.url = url();
    c.timeout_secs = 20;
    return c;
  }
  void stop() { srv_.server.stop(); }
  std::vector<std::string> prompts() {
    std::lock_guard lock(mu_);
    return prompts_;
  }

 private:
  LoopbackServer srv_;
  std::mutex mu_;
  std::vector<std::string> prompts_;
};

}  // namespace vantorel::test
