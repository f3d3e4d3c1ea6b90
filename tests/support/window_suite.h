#pragma once
// Tests of the real window under Xvfb: one application per suite, driven through
// WebKitWebDriver, and every test starts on a booted page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "util/json.h"
#include "webdriver.h"

namespace vantorel::test {

// Suite: the deriving test class, so that each suite has its own window.
template <class Suite>
class WindowSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY") || application_binary().empty()) return;
    auto d = WebDriver::open(application_binary());
    if (!d) {
      open_error_ = std::make_unique<std::string>(d.error());
      return;
    }
    driver_ = std::move(*d);
  }
  static void TearDownTestSuite() { driver_.reset(); }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    if (application_binary().empty()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
    ASSERT_NE(driver_, nullptr) << (open_error_ ? *open_error_ : "no driver");
    // A loaded machine can take seconds to boot the page: wait on its own flag, with a limit.
    Json booted = run(R"JS(
      const started = Date.now();
      const wait = () => window.__vtBooted === true ? done(true)
        : Date.now() - started > 20000 ? done(false) : setTimeout(wait, 50);
      wait();
    )JS");
    ASSERT_EQ(booted, true) << "the page did not boot";
  }

  // Runs an async page script; `done` answers.
  static Json run(const std::string& body, const Json& args = Json::array()) {
    auto r = driver_->execute_async("const done = arguments[arguments.length - 1];\n" + body, args);
    EXPECT_TRUE(r) << r.error();
    return r.value_or(Json());
  }

  static inline std::unique_ptr<WebDriver> driver_;
  static inline std::unique_ptr<std::string> open_error_;
};

}  // namespace vantorel::test
