#pragma once
// Tests of the real window under Xvfb: one application per suite, driven through
// WebKitWebDriver, and every test starts on a booted page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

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
    ASSERT_TRUE(booted()) << "the page did not boot within two minutes";
  }

  // A starved web process may not answer a script at all for a while: ask again with short
  // requests until the page's own flag is up, so one slow answer is not taken for a failure.
  static bool booted() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
      auto r = driver_->execute_async("arguments[arguments.length - 1](window.__vtBooted === true);", Json::array(),
                                      std::chrono::seconds(10));
      if (r && *r == true) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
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
