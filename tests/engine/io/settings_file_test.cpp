/*
 * Checks that settings sections survive a save and a load, and that damaged or unusual files end
 * in a status rather than in partial data. Saving writes a .tmp neighbour first and then renames
 * it over the target, so a stopped save leaves the old settings readable. The fixture gives each
 * test its own folder, and its raw helpers go around SettingsFile to plant or inspect exact bytes.
 */
#include "engine/io/settings_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace quorl {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quorl_settings_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    _dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }
  fs::path file() const { return _dir / "settings.cfg"; }
  // The stream is a temporary, so the text is flushed and closed before the caller's next
  // statement loads it.
  void write_raw(const std::string& text) const {
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string read_raw() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path _dir;
};

// Holds values that strain a text format: quotes, a backslash and a newline in a string, a key
// that needs quoting, both int64 ends, empty containers and a list of mixed kinds. Null and Vec3
// are absent because they do not come back as themselves.
SettingsFile::Sections every_type() {
  SettingsFile::Sections s;
  s["s"] = {
      {"name", "Pl\"ay\\er\n\xC3\xA9"},
      {"empty", ""},
      {"fov", 62.0},  // a whole-valued real stays a real
      {"sens", 0.1},
      {"tiny", 1e-300},
      {"huge", -1.7e308},
      {"bots", 11},
      {"neg", -3},
      {"i64max", std::numeric_limits<int64_t>::max()},
      {"i64min", std::numeric_limits<int64_t>::min()},
      {"haptics", true},
      {"lefty", false},
      {"hud_layout", Value::map({{"fire", Value::map({{"x", 0.5}, {"y", 1}})}, {"odd key = \"x\"", true}})},
      {"empty_map", Value::map()},
      {"list", Value::array({1, "two", 3.5, Value::array({false}), Value::map({{"k", "v"}})})},
      {"empty_list", Value::array()},
  };
  s["other"] = {{"a", 1}};
  return s;
}

TEST_F(SettingsFileTest, RoundTripsEveryType) {
  SettingsFile f(file());
  const auto want = every_type();
  // The second save runs only if the first one failed, to fetch its message.
  ASSERT_TRUE(f.save(want)) << f.save(want).message();
  SettingsFile::Sections got;
  Status st = f.load(got);
  ASSERT_TRUE(st) << st.message();
  EXPECT_EQ(got, want);
  // The kinds are checked apart from equality, so a 62.0 that came back as the integer 62 is
  // caught however Value compares the two.
  EXPECT_TRUE(got["s"]["fov"].is_float());
  EXPECT_TRUE(got["s"]["bots"].is_int());
  // The += appends text without a separator and gives settings.cfg.tmp, where / would name a file
  // inside settings.cfg.
  EXPECT_FALSE(fs::exists(fs::path(file()) += ".tmp"));
}

TEST_F(SettingsFileTest, NullsDroppedVec3AsArrayTextsRepaired) {
  SettingsFile f(file());
  SettingsFile::Sections s;
  s["s"] = {{"nil", Value()}, {"pos", Vec3(1.5f, 0, -2)}, {"bad_utf8", "a\xFF" "b"}};
  ASSERT_TRUE(f.save(s));
  SettingsFile::Sections got;
  ASSERT_TRUE(f.load(got));
  EXPECT_FALSE(got["s"].count("nil"));
  // A Vec3 loads as a plain array of reals, so a reader has to rebuild the vector. These parts are
  // exact in float32, which lets the test compare with equality.
  EXPECT_EQ(got["s"]["pos"], Value::array({1.5, 0.0, -2.0}));
  EXPECT_EQ(got["s"]["bad_utf8"].as_string(), "a\xEF\xBF\xBD" "b");  // repaired so the file stays readable
}

TEST_F(SettingsFileTest, MissingFileIsNotFound) {
  // Starts with an entry to show that a failed load also clears the output.
  SettingsFile::Sections got{{"junk", {}}};
  Status st = SettingsFile(file()).load(got);
  EXPECT_EQ(st.code(), Status::Code::NOT_FOUND);
  EXPECT_TRUE(got.empty());
}

TEST_F(SettingsFileTest, ParseErrorIsReportedAndTheFileKept) {
  const std::string bad = "[s]\nname = \"ok\"\nfov = \n";
  write_raw(bad);
  SettingsFile::Sections got;
  Status st = SettingsFile(file()).load(got);
  EXPECT_EQ(st.code(), Status::Code::PARSE_ERROR);
  EXPECT_NE(st.message().find("settings.cfg:3:"), std::string::npos) << st.message();
  // The name on the second line parsed well, yet it is not handed out: a parse error yields
  // nothing.
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(read_raw(), bad);
}

TEST_F(SettingsFileTest, MalformedTexts) {
  const char* cases[] = {
      "[s]\nname = \"a\xFF\"\n",       // invalid UTF-8
      "[s]\na = 1\na = 2\n",           // duplicate key
      "[s\n",                          // unclosed header
      "[s]\nx = [1, 2\n",              // unclosed array
      "\x01\x02\x7F",                  // binary junk
  };
  for (const char* text : cases) {
    SettingsFile::Sections got;
    EXPECT_EQ(SettingsFile::from_text(text, got).code(), Status::Code::PARSE_ERROR) << text;
    EXPECT_TRUE(got.empty());
  }
}

TEST_F(SettingsFileTest, UnusableEntriesAreLeftOut) {
  SettingsFile::Sections got;
  // The key outside a section, the two non-finite reals and the date are dropped without failing
  // the load, so only d remains.
  Status st = SettingsFile::from_text("top = 1\n[s]\na = nan\nb = -inf\nc = 1979-05-27\nd = 2\n", got);
  ASSERT_TRUE(st) << st.message();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got["s"], (SettingsFile::Section{{"d", 2}}));
}

TEST_F(SettingsFileTest, OversizedFileIsRefused) {
  // The text is one valid comment of MAX_FILE_BYTES + 3 bytes, so size is the only reason to
  // refuse it.
  write_raw("# " + std::string(SettingsFile::MAX_FILE_BYTES, 'x') + "\n");
  SettingsFile::Sections got;
  EXPECT_EQ(SettingsFile(file()).load(got).code(), Status::Code::INVALID);
}

TEST_F(SettingsFileTest, SaveStoppedBeforeRenameKeepsTheOldFile) {
  SettingsFile f(file());
  SettingsFile::Sections old_settings;
  old_settings["s"] = {{"name", "old"}, {"fov", 70.0}};
  ASSERT_TRUE(f.save(old_settings));
  const std::string old_text = read_raw();

  SettingsFile::Sections new_settings;
  new_settings["s"] = {{"name", "new"}};
  bool called = false;
  // The hook runs after the temp file is written and before the rename. Returning false ends the
  // save there, which imitates a process that dies between the two steps.
  f.set_before_rename([&] {
    called = true;
    // The new text is complete in the temp file, the target still the old one.
    EXPECT_EQ(read_raw(), old_text);
    EXPECT_TRUE(fs::exists(fs::path(file()) += ".tmp"));
    return false;
  });
  EXPECT_EQ(f.save(new_settings).code(), Status::Code::STOPPED);
  EXPECT_TRUE(called);
  SettingsFile::Sections got;
  ASSERT_TRUE(SettingsFile(file()).load(got));
  EXPECT_EQ(got, old_settings);

  // A later save over the leftover temp file still works.
  f.set_before_rename(nullptr);
  // The stopped save left its .tmp behind, so creating the temp file must tolerate an existing
  // one.
  ASSERT_TRUE(f.save(new_settings));
  ASSERT_TRUE(f.load(got));
  EXPECT_EQ(got, new_settings);
}

TEST_F(SettingsFileTest, SaveIntoMissingFolderFails) {
  // Saving does not create the parent folder; it has to exist beforehand.
  SettingsFile f(_dir / "nope" / "settings.cfg");
  Status st = f.save(every_type());
  EXPECT_EQ(st.code(), Status::Code::IO_ERROR);
  EXPECT_FALSE(st.message().empty());
}

}  // namespace
}  // namespace quorl
