// The telemetry writer: file names, exclusive creation (an older match is
// never truncated), one flushed line per record with sorted keys and clean
// text, and failures that leave it closed instead of throwing.
#include "core/match/telemetry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quorl::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> read_lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The keys of a JSON object line in the order they stand in the text.
std::vector<std::string> keys_in_file_order(const std::string& line) {
  std::vector<std::string> keys;
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(line);
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  return keys;
}

class TelemetryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quorl_tele_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }
  fs::path root;
};

TEST_F(TelemetryFile, NamesFromLocalTimeAndNumber) {
  std::tm t{};
  t.tm_year = 2025 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 2;
  EXPECT_EQ(Telemetry::stamp(t), "20250307_090502");
  EXPECT_EQ(Telemetry::file_name("20250307_090502", 7), "match_20250307_090502_7.jsonl");
  EXPECT_EQ(Telemetry::file_name("20250307_090502", 999), "match_20250307_090502_999.jsonl");
  EXPECT_EQ(Telemetry::stamp_now().size(), 15u);
}

TEST_F(TelemetryFile, CreatedExclusivelyInNewFolders) {
  const fs::path dir = root / "a" / "b" / "telemetry";
  // The name the first draw picks is taken by an older match.
  Rng same(77);
  const int first = static_cast<int>(same.randi_range(0, Telemetry::NAME_NUMBERS - 1));
  fs::create_directories(dir);
  const fs::path older = dir / Telemetry::file_name("20250101_000000", first);
  std::ofstream(older) << "{\"ev\":\"match_start\"}\n";

  Telemetry tele;
  tele.rng().set_seed(77);
  ASSERT_TRUE(tele.open_in(dir, "20250101_000000"));
  EXPECT_TRUE(tele.is_open());
  EXPECT_NE(tele.path(), older);
  EXPECT_EQ(tele.path().parent_path(), dir);
  EXPECT_EQ(read_lines(older), std::vector<std::string>{"{\"ev\":\"match_start\"}"});

  // A second writer of the same second gets a file of its own too.
  Telemetry other;
  other.rng().set_seed(77);
  ASSERT_TRUE(other.open_in(dir, "20250101_000000"));
  EXPECT_NE(other.path(), tele.path());
  EXPECT_NE(other.path(), older);

  // Missing parents are made.
  Telemetry fresh;
  ASSERT_TRUE(fresh.open_in(root / "x" / "y", "20250101_000000"));
  EXPECT_TRUE(fs::is_regular_file(fresh.path()));
}

TEST_F(TelemetryFile, FailuresLeaveItClosedAndQuiet) {
  // Every number of that second taken.
  const fs::path full = root / "full";
  fs::create_directories(full);
  for (int n = 0; n < Telemetry::NAME_NUMBERS; ++n) std::ofstream(full / Telemetry::file_name("20250101_000000", n));
  Telemetry tele;
  EXPECT_FALSE(tele.open_in(full, "20250101_000000"));
  EXPECT_FALSE(tele.is_open());
  EXPECT_TRUE(tele.path().empty());
  EXPECT_FALSE(tele.write(Value::map({{"ev", "kill"}})));
  EXPECT_EQ(fs::file_size(full / Telemetry::file_name("20250101_000000", 0)), 0u);

  // A folder where a file stands.
  std::ofstream(root / "plain") << "x";
  EXPECT_FALSE(tele.open_in(root / "plain" / "telemetry", "20250101_000000"));
  EXPECT_FALSE(tele.is_open());

  // A folder it may not write to.
  if (::geteuid() != 0) {
    const fs::path locked = root / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(tele.open_in(locked, "20250101_000000"));
    fs::permissions(locked, fs::perms::owner_all);
  }
}

TEST_F(TelemetryFile, OneFlushedLinePerRecordSortedAndClean) {
  Telemetry tele;
  ASSERT_TRUE(tele.open_in(root, "20250101_000000"));
  const Value rec = Value::map({{"z", 1},
                                {"ev", "spawn"},
                                {"t", 1.25},
                                {"B", "upper first"},
                                {"name", std::string("bad\xff\xfe" "ok")},
                                {"nested", Value::map({{"y", 1}, {"b", 2}})},
                                {"list", Value::array({3, 1, 2})}});
  ASSERT_TRUE(tele.write(rec));
  // Readable at once, before any close.
  std::vector<std::string> lines = read_lines(tele.path());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(keys_in_file_order(lines[0]), (std::vector<std::string>{"B", "ev", "list", "name", "nested", "t", "z"}));
  const nlohmann::json j = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(j["name"], "bad\xEF\xBF\xBD\xEF\xBF\xBDok");
  EXPECT_EQ(j["list"], nlohmann::json::array({3, 1, 2}));
  EXPECT_EQ(j["z"], 1);
  EXPECT_TRUE(j["z"].is_number_integer());
  EXPECT_NE(lines[0].find("\"nested\":{\"b\":2,\"y\":1}"), std::string::npos);

  ASSERT_TRUE(tele.write(Value::map({{"ev", "kill"}, {"t", 2.0}})));
  lines = read_lines(tele.path());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(lines[1])["ev"], "kill");

  // Closed: lines are dropped, the file stays as it was.
  const fs::path p = tele.path();
  tele.close();
  EXPECT_FALSE(tele.write(Value::map({{"ev", "late"}})));
  EXPECT_EQ(read_lines(p).size(), 2u);
}

}  // namespace
}  // namespace quorl::test
