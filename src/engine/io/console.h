// Console lines: the one writer every console message goes through. Each line
// is written whole and flushed at once. Texts that came from outside (player
// names, chat, anything off the network or out of a file) go through
// outside() first so they cannot move the cursor, clear the screen, fake a
// second line or reorder the text around them.
#pragma once

#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

namespace quorl {

class Console {
 public:
  // Writes to `out` (std::cout for the process-wide writer).
  explicit Console(std::ostream& out);

  // The process-wide writers on stdout and on stderr (warnings and errors).
  static Console& stdout_console();
  static Console& stderr_console();

  // Writes `text` and a line break, then flushes. Safe from any thread; lines
  // never interleave.
  void line(std::string_view text);

  // `text` made safe to print: C0 controls (line breaks and tabs included),
  // DEL, C1 controls, line/paragraph separators and bidirectional overrides
  // are dropped; invalid UTF-8 becomes U+FFFD; other text is kept.
  static std::string outside(std::string_view text);

  // Test seam: send lines to another stream.
  void set_stream(std::ostream& out);

 private:
  std::mutex _mutex;
  std::ostream* _out;
};

}  // namespace quorl
