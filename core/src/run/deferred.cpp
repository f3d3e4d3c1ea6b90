#include "run/deferred.h"

#include <optional>
#include <string>

#include "article/article.h"
#include "crosscheck/crosscheck.h"
#include "native/types.h"
#include "run/engine.h"
#include "run/payload.h"
#include "tables/table_llm.h"

namespace vantorel::analysis {

void Deferred::open() {
  std::lock_guard lock(mutex_);
  if (state_ != State::holding) return;
  for (auto& r : held_) r(to_);
  held_.clear();
  state_ = State::open;
}

void Deferred::drop() {
  std::lock_guard lock(mutex_);
  held_.clear();
  state_ = State::dropped;
}

// Passed on under the lock, so that an open on another thread never reorders the reports.
void Deferred::report(Report report) {
  std::lock_guard lock(mutex_);
  if (state_ == State::open)
    report(to_);
  else if (state_ == State::holding)
    held_.push_back(std::move(report));
}

void Deferred::stage(std::string_view id) {
  report([id = std::string(id)](Observer& o) { o.stage(id); });
}

void Deferred::status(std::string_view line) {
  report([line = std::string(line)](Observer& o) { o.status(line); });
}

void Deferred::counts(const payload::CountsPayload& counts) {
  report([counts](Observer& o) { o.counts(counts); });
}

void Deferred::crosscheck(const crosscheck::CrossCheck& check) {
  report([check](Observer& o) { o.crosscheck(check); });
}

void Deferred::article(const article::Article& article) {
  report([article](Observer& o) { o.article(article); });
}

void Deferred::section(const types::Section& section) {
  report([section](Observer& o) { o.section(section); });
}

void Deferred::sections(const std::vector<types::Section>& sections) {
  report([sections](Observer& o) { o.sections(sections); });
}

void Deferred::provenance(const engine::Stamp& stamp, const std::vector<std::string>& ledger) {
  report([stamp, ledger](Observer& o) { o.provenance(stamp, ledger); });
}

void Deferred::table(uint32_t number, const table_llm::TypesetTable* typeset) {
  auto copy = typeset ? std::optional(*typeset) : std::nullopt;
  report([number, copy = std::move(copy)](Observer& o) { o.table(number, copy ? &*copy : nullptr); });
}

void Deferred::table_seat(const article::ArticleDisplayItem& item) {
  report([item](Observer& o) { o.table_seat(item); });
}

}  // namespace vantorel::analysis
