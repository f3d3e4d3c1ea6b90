#pragma once
// One manuscript from the bytes the front end sent to the last event of its run.
// The three entry points run on their own detached threads; each sends exactly one
// "done" or "error".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "pdf/open_document.h"
#include "pdf/page.h"
#include "run/analysis.h"
#include "util/result.h"

namespace vantorel::pipeline {

inline constexpr uint32_t kPageLimit = 60;
// The "error" event of a run stopped by an escaped exception (its text goes to the log).
inline constexpr const char* kPanicMessage = "This PDF could not be analysed: the analysis stopped on an internal error.";

// Turns every observer report into a window event.
class Window final : public analysis::Observer {
 public:
  explicit Window(const App& app) : app_(app) {}
  void stage(std::string_view id) override;
  void status(std::string_view line) override;
  void counts(const payload::CountsPayload& counts) override;
  void crosscheck(const crosscheck::CrossCheck& check) override;
  void article(const article::Article& article) override;
  void section(const types::Section& section) override;
  void sections(const std::vector<types::Section>& sections) override;
  void provenance(const engine::Stamp& stamp, const std::vector<std::string>& ledger) override;
  void table(uint32_t number, const table_llm::TypesetTable* typeset) override;
  void table_seat(const article::ArticleDisplayItem& item) override;

 private:
  const App& app_;
};

// The library key of a new PDF: "{file name}:{byte length}".
std::string manuscript_key(const std::string& name, size_t length);

void run(App app, pdf::Bytes pdf, std::string name, bool toc, float scale);
void reanalyze(App app, std::string key, float scale);
void open_library(App app, std::string key, float scale);

[[nodiscard]] Status analyze(const App& app, pdf::Bytes pdf, const std::string& key, bool outline, float scale);
// Nothing is sent when the document could not be opened (null).
void emit_texts_early(const App& app, pdf::OpenDocument* doc);
void emit_doctext(const App& app, const std::vector<pdf::PageImage>& pages);
void emit_page(const App& app, uint64_t generation, const pdf::PageImage& page, uint32_t total);

// Runs work so that nothing it throws escapes, then sends "done" or "error". An
// exception becomes "[pipeline] panic while analysing: {}" on standard error and
// "error" {"message": "This PDF could not be analysed ({})"}.
void guarded(const App& app, const std::function<Status()>& work);

}  // namespace vantorel::pipeline
