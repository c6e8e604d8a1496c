/*
 * Checks a JSON Lines writer that creates its file exclusively and has each record on disk when
 * write() returns, plus the text that dump() gives for each kind of value. The file cases reread
 * through a separate stream, so they see what reached the file and not what the writer still
 * holds.
 */
#include "engine/io/json_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorl {
namespace {

namespace fs = std::filesystem;

class JsonLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quorl_jsonl_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    _dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }
  // Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string.
  std::string read(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path _dir;
};

TEST_F(JsonLinesTest, ExclusiveCreateRefusesAnExistingFile) {
  const fs::path p = _dir / "match.jsonl";
  std::ofstream(p) << "keep\n";
  JsonLines w;
  Status st = w.open(p);
  EXPECT_EQ(st.code(), Status::Code::IO_ERROR);
  EXPECT_FALSE(w.is_open());
  // After a failed open, a write reports failure and leaves the existing file alone.
  EXPECT_FALSE(w.write(Value::map({{"ev", "x"}})));
  EXPECT_EQ(read(p), "keep\n");
}

TEST_F(JsonLinesTest, EachRecordIsOneLineOnDiskAtOnce) {
  const fs::path p = _dir / "m.jsonl";
  JsonLines w;
  ASSERT_TRUE(w.open(p));
  ASSERT_TRUE(w.write(Value::map({{"t", 1.5}, {"ev", "spawn"}})));
  EXPECT_EQ(read(p), "{\"ev\":\"spawn\",\"t\":1.5}\n");  // still open: already on disk
  ASSERT_TRUE(w.write(Value::map({{"ev", "kill"}})));
  EXPECT_EQ(read(p), "{\"ev\":\"spawn\",\"t\":1.5}\n{\"ev\":\"kill\"}\n");
  JsonLines second;
  EXPECT_FALSE(second.open(p));  // a second writer cannot take the same file
}

TEST(JsonLinesDump, KeysSortByCodePointAtEveryLevel) {
  // Byte order puts B (0x42) before a, and a before its extension aa. Array elements keep their
  // order while the maps inside them are sorted.
  Value v = Value::map({
      {"\xC3\xA9t\xC3\xA9", 1},  // U+00E9 sorts after every ASCII key
      {"b", Value::map({{"z", 1}, {"Z", 2}, {"a", 3}})},
      {"aa", 2},
      {"a", 3},
      {"B", Value::array({Value::map({{"y", 1}, {"x", 2}}), 0})},
  });
  EXPECT_EQ(JsonLines::dump(v),
            "{\"B\":[{\"x\":2,\"y\":1},0],\"a\":3,\"aa\":2,\"b\":{\"Z\":2,\"a\":3,\"z\":1},\"\xC3\xA9t\xC3\xA9\":1}");
}

TEST(JsonLinesDump, ValueMapping) {
  struct Case {
    Value v;
    const char* json;
  };
  // Whole reals keep their .0 so a reader can tell 2.0 from 2, and NaN and infinity become null
  // because JSON has no form for them. Vec3 parts print with float32 digits: 0.1f gives 0.1, not
  // the longer digits of its double value. In C3 28 only the C3 is replaced, and the ( survives.
  const Case cases[] = {
      {Value(), "null"},
      {true, "true"},
      {-12, "-12"},
      {2.0, "2.0"},
      {0.001, "0.001"},
      {std::nan(""), "null"},
      {INFINITY, "null"},
      {Vec3(0.1f, -2.0f, 1e-3f), "[0.1,-2.0,0.001]"},
      {Vec3(NAN, 1, 2), "[null,1.0,2.0]"},
      {"tab\there \"q\"", "\"tab\\there \\\"q\\\"\""},
      {"bad\xFF" "byte", "\"bad\xEF\xBF\xBD" "byte\""},
      {"\xC3\x28", "\"\xEF\xBF\xBD(\""},
      {Value::map({{"k\xFE", 1}}), "{\"k\xEF\xBF\xBD\":1}"},
      {Value::array(), "[]"},
      {Value::map(), "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonLines::dump(c.v), c.json);
}

}  // namespace
}  // namespace quorl
