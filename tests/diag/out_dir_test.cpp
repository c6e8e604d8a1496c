/*
 * Checks on real folders how Tester::prepare_out_dir makes an output folder or refuses a path.
 * Each test works under its own mkdtemp base, which TearDown removes with all that was put in it.
 * A refusal returns false and puts its reason in why, of which the tests match only a part.
 */
#include "diag/tester.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quorl {
namespace {

namespace fs = std::filesystem;

struct OutDir : ::testing::Test {
  fs::path base;
  void SetUp() override {
    char tmpl[] = "/tmp/quorl_outdir_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    base = tmpl;
  }
  void TearDown() override { fs::remove_all(base); }
};

TEST_F(OutDir, MadePrivateWithParents) {
  const fs::path d = base / "a" / "quorl_test";
  std::string why;
  EXPECT_TRUE(Tester::prepare_out_dir(d.string(), why)) << why;
  struct stat st {};
  // lstat looks at the path itself, so a link would not pass with its target's mode.
  ASSERT_EQ(::lstat(d.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // An existing folder of ours is fine.
  EXPECT_TRUE(Tester::prepare_out_dir(d.string(), why)) << why;
}

TEST_F(OutDir, ALinkOrAFileIsRefused) {
  // The target is a real folder, so the link alone is the ground for refusal.
  const fs::path target = base / "elsewhere";
  fs::create_directory(target);
  const fs::path link = base / "quorl_test";
  fs::create_directory_symlink(target, link);
  std::string why;
  EXPECT_FALSE(Tester::prepare_out_dir(link.string(), why));
  EXPECT_NE(why.find("is a link"), std::string::npos) << why;

  const fs::path file = base / "plain";
  { FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_FALSE(Tester::prepare_out_dir(file.string(), why));
  EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
}

}  // namespace
}  // namespace quorl
