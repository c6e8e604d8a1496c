/*
 * Checks how the data folder is derived from XDG_DATA_HOME or HOME, created on demand, and how
 * failures come back as status codes. The fixture points XDG_DATA_HOME at a fresh temp folder and
 * restores both variables afterwards. The environment is shared by the whole process, so these
 * cases must not run on parallel threads.
 */
#include "engine/io/data_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace quorl {
namespace {

namespace fs = std::filesystem;

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quorl_data_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and _dir can be taken
    // only after the call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    _dir = tmpl;
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      // The value is copied because a later setenv may invalidate the getenv pointer. nullopt
      // keeps "unset" apart from "set but empty" for TearDown.
      _saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("XDG_DATA_HOME", _dir.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, v] : _saved) {
      if (v) {
        ::setenv(name.c_str(), v->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }
  fs::path _dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

TEST_F(DataDirTest, CreatesFolderAndSubFolderOnDemand) {
  EXPECT_EQ(DataDir::path(), _dir / "quorl");
  // path() only computes the name; nothing appears on disk until ensure().
  EXPECT_FALSE(fs::exists(_dir / "quorl"));
  fs::path out;
  ASSERT_TRUE(DataDir::ensure(out));
  EXPECT_EQ(out, _dir / "quorl");
  Status st = DataDir::ensure(out, "telemetry");
  ASSERT_TRUE(st) << st.message();
  EXPECT_EQ(out, _dir / "quorl" / "telemetry");
  EXPECT_TRUE(fs::is_directory(out));
  ASSERT_TRUE(DataDir::ensure(out, "telemetry"));  // already there is fine
  ASSERT_TRUE(DataDir::ensure(out, "a/b"));
  EXPECT_TRUE(fs::is_directory(_dir / "quorl" / "a" / "b"));
}

TEST_F(DataDirTest, FallsBackToHome) {
  const fs::path home = _dir / "home";
  ::setenv("HOME", home.c_str(), 1);
  // An empty or relative value counts as unset, so the lookup moves on to HOME.
  for (const char* xdg : {"", "relative/dir"}) {
    ::setenv("XDG_DATA_HOME", xdg, 1);
    EXPECT_EQ(DataDir::path(), home / ".local" / "share" / "quorl") << xdg;
  }
  ::unsetenv("XDG_DATA_HOME");
  fs::path out;
  ASSERT_TRUE(DataDir::ensure(out));
  EXPECT_TRUE(fs::is_directory(home / ".local" / "share" / "quorl"));
}

TEST_F(DataDirTest, ErrorsAreStatuses) {
  fs::path out("untouched");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  EXPECT_TRUE(DataDir::path().empty());
  EXPECT_EQ(DataDir::ensure(out).code(), Status::Code::NOT_FOUND);

  ::setenv("XDG_DATA_HOME", _dir.c_str(), 1);
  EXPECT_EQ(DataDir::ensure(out, "../escape").code(), Status::Code::INVALID);
  // This one starts with an ordinary name but climbs one level above the root, so looking only at
  // the first component would miss it.
  EXPECT_EQ(DataDir::ensure(out, "a/../../escape").code(), Status::Code::INVALID);
  EXPECT_EQ(DataDir::ensure(out, "/abs").code(), Status::Code::INVALID);

  ASSERT_TRUE(DataDir::ensure(out));
  // The temporary stream closes at the end of the statement, so the blocking file is complete
  // before ensure() runs.
  std::ofstream(_dir / "quorl" / "blocked") << "a file, not a folder";
  EXPECT_EQ(DataDir::ensure(out, "blocked").code(), Status::Code::IO_ERROR);
  EXPECT_EQ(DataDir::ensure(out, "blocked/sub").code(), Status::Code::IO_ERROR);
  EXPECT_EQ(out, _dir / "quorl");  // left as the last success
}

}  // namespace
}  // namespace quorl
