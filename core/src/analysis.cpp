// Stand-in until the stages land: the run reports nothing and returns an empty outcome.
#include "analysis.h"

namespace vantorel::analysis {

Result<RunOutcome> run(pdf::ByteView, const std::vector<pdf::PageImage>&, uint16_t, uint16_t,
                       const llm::VlmConfig& cfg, RunOptions, Observer&) {
  RunOutcome out;
  out.stamp = engine::stamp(cfg.model, "native");
  return out;
}

}  // namespace vantorel::analysis
