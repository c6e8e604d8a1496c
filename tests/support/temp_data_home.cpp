#include "support/temp_data_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

namespace quorl::test {

namespace {

std::filesystem::path g_dir;

class TempDataHomeEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorl_data_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << "no temporary data folder";
    g_dir = tmpl;
    ::setenv("XDG_DATA_HOME", g_dir.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
  }
};

// Registered before main runs; gtest owns it.
[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new TempDataHomeEnv);

}  // namespace

std::filesystem::path TempDataHome::dir() { return g_dir; }

}  // namespace quorl::test
