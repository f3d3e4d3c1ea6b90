// The model client's settings as the environment gives them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "models/llm.h"

namespace llm = vantorel::llm;

namespace {

// An empty optional removes the variable, so a case can test the unset default.
void put_env(const char* name, const std::optional<std::string>& value) {
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

TEST(llm_config, PassesAndTemperatureFromTheEnvironment) {
  struct Case {
    std::optional<std::string> passes;
    std::optional<std::string> temp;
    uint32_t want_passes;
    float want_temp;
  };
  const std::nullopt_t unset = std::nullopt;
  // Unset gives 2 passes at 0.45. One pass, asked for as 0 or 1, drops the default temperature to
  // 0.0 unless one is set. Passes accept a leading "+" and surrounding spaces; negatives, letters
  // and values past 32 bits fall back to 2. Temperatures accept decimals and exponents, but not
  // spaces, hex, inf, nan or an empty string.
  const std::vector<Case> cases = {
      {unset, unset, 2, 0.45f},  {"0", unset, 1, 0.0f},     {"1", unset, 1, 0.0f},
      {"+3", unset, 3, 0.45f},   {" 2", unset, 2, 0.45f},   {"2 ", unset, 2, 0.45f},
      {"-1", unset, 2, 0.45f},   {"x", unset, 2, 0.45f},    {"4294967296", unset, 2, 0.45f},
      {"1", "0.2", 1, 0.2f},     {unset, "2.5e-1", 2, 0.25f}, {unset, " 0.2", 2, 0.45f},
      {unset, "0.2 ", 2, 0.45f}, {unset, "abc", 2, 0.45f},  {unset, "0x1p-2", 2, 0.45f},
      {unset, "inf", 2, 0.45f},  {"1", "nan", 1, 0.0f},     {unset, "", 2, 0.45f},
  };
  for (const auto& c : cases) {
    put_env("VANTOREL_VLM_PASSES", c.passes);
    put_env("VANTOREL_VLM_TEMP", c.temp);
    // Each new config reads the environment as it is built.
    llm::VlmConfig cfg;
    EXPECT_EQ(cfg.passes, c.want_passes) << c.passes.value_or("unset") << " / " << c.temp.value_or("unset");
    EXPECT_EQ(cfg.temperature, c.want_temp) << c.passes.value_or("unset") << " / " << c.temp.value_or("unset");
  }
  put_env("VANTOREL_VLM_PASSES", unset);
  put_env("VANTOREL_VLM_TEMP", unset);
}

TEST(llm_config, ModelFromTheEnvironment) {
  put_env("VANTOREL_VLM_MODEL", std::nullopt);
  EXPECT_EQ(llm::VlmConfig{}.model, "gemma4:12b");
  // An empty model name is kept, not replaced by the default.
  put_env("VANTOREL_VLM_MODEL", "");
  EXPECT_EQ(llm::VlmConfig{}.model, "");
  put_env("VANTOREL_VLM_MODEL", std::nullopt);
}

// In a child process: the address is process-wide, seeded once.
TEST(llm_config, AnEmptyServerAddressIsKeptAndTheCallFailsInTransport) {
  // set_server_url changes process-wide state, so running it in a child keeps it from the other
  // tests; _Exit reports the result without running cleanup.
  EXPECT_EXIT(
      {
        llm::set_server_url("");
        llm::VlmConfig cfg;
        auto r = llm::text_json(cfg, "q");
        const std::string prefix = "VLM request failed (is the model server running?): ";
        const bool ok = cfg.url.empty() && !r && r.error().starts_with(prefix) && r.error().size() > prefix.size();
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
