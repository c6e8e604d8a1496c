// Where render and e2e tests leave what they showed: one PNG per step in the
// build's test output folder (QUORL_TEST_OUTPUT, else test_output/ under the
// folder the test runs in), named after the test and the step.
#pragma once

#include "engine/mesh/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quorl::test {

inline std::filesystem::path test_output_dir() {
  const char* env = std::getenv("QUORL_TEST_OUTPUT");
  std::filesystem::path dir = (env && *env) ? std::filesystem::path(env) : std::filesystem::current_path() / "test_output";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// Saves `img` as <suite>_<test>_<step>.png and returns the path.
inline std::filesystem::path save_step(const Image& img, const std::string& step) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = (info ? std::string(info->test_suite_name()) + "_" + info->name() : "test") + "_" + step;
  for (char& ch : name)
    if (ch == '/') ch = '_';  // parameterised tests
  std::filesystem::path p = test_output_dir() / (name + ".png");
  EXPECT_TRUE(img.save_png(p).is_ok()) << p;
  return p;
}

}  // namespace quorl::test
