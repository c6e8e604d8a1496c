/*
 * Checks a line writer over a caller-supplied stream and the static filter that cleans outside
 * text before printing. The string streams are declared before the console in each test, so they
 * are destroyed after it.
 */
#include "engine/io/console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorl {
namespace {

TEST(Console, WritesWholeFlushedLines) {
  std::ostringstream out;
  Console c(out);
  // The braces must come out as written, so the text is not treated as a format string.
  c.line("PILLARS {}");
  c.line("");
  EXPECT_EQ(out.str(), "PILLARS {}\n\n");
}

TEST(Console, LinesFromThreadsDoNotInterleave) {
  std::ostringstream out;
  Console c(out);
  // Four threads of 50 lines give 200. Odd t writes a and even t writes b, so a line holding both
  // letters matches neither string.
  const std::string a(200, 'a'), b(200, 'b');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) c.line(t % 2 ? a : b);
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream in(out.str());
  std::string l;
  int n = 0;
  while (std::getline(in, l)) {
    EXPECT_TRUE(l == a || l == b);
    ++n;
  }
  EXPECT_EQ(n, 200);
}

TEST(Console, OutsideTextLosesControlCharacters) {
  struct Case {
    std::string in;
    std::string want;
  };
  // Only the control character itself goes: ESC vanishes but the printable [2J stays. Ill-formed
  // UTF-8 turns into one U+FFFD (EF BF BD) per bad byte, so the cut-off E2 82 gives two.
  const Case cases[] = {
      {"Player", "Player"},
      {"a\x1B[2Jb", "a[2Jb"},                                // ANSI escape
      {"x\ny\r\nz", "xyz"},                                  // fake second line
      {"tab\there", "tabhere"},
      {std::string("nul\0byte", 8), "nulbyte"},
      {"del\x7F", "del"},
      {"c1\xC2\x85\xC2\x9B" "end", "c1end"},                 // NEL, CSI
      {"rlo\xE2\x80\xAE" "txt", "rlotxt"},                   // U+202E
      {"ls\xE2\x80\xA8" "x", "lsx"},                         // U+2028
      {"\xC3\xA9l\xC3\xA8ve \xF0\x9F\x99\x82", "\xC3\xA9l\xC3\xA8ve \xF0\x9F\x99\x82"},  // kept
      {"nbsp\xC2\xA0ok", "nbsp\xC2\xA0ok"},                  // U+00A0 is not C1
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"over\xC0\x8A", "over\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong line break
      {"sur\xED\xA0\x80", "sur\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Console::outside(c.in), c.want) << c.in;
}

TEST(Console, StreamCanBeSwapped) {
  std::ostringstream a, b;
  Console c(a);
  c.line("one");
  c.set_stream(b);
  c.line("two");
  EXPECT_EQ(a.str(), "one\n");
  EXPECT_EQ(b.str(), "two\n");
}

}  // namespace
}  // namespace quorl
