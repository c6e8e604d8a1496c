#include "engine/io/console.h"

#include "engine/core/utf8.h"

#include <iostream>

namespace quorl {

namespace {

bool is_unsafe(uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)  // C0, DEL, C1
         || cp == 0x2028 || cp == 0x2029            // line and paragraph separators
         || (cp >= 0x202A && cp <= 0x202E)          // bidi embeddings and overrides
         || (cp >= 0x2066 && cp <= 0x2069);         // bidi isolates
}

}  // namespace

Console::Console(std::ostream& out) : _out(&out) {}

Console& Console::stdout_console() {
  static Console c(std::cout);
  return c;
}

Console& Console::stderr_console() {
  static Console c(std::cerr);
  return c;
}

void Console::line(std::string_view text) {
  std::lock_guard<std::mutex> lock(_mutex);
  try {
    _out->write(text.data(), static_cast<std::streamsize>(text.size()));
    _out->put('\n');
    _out->flush();
  } catch (const std::exception&) {
    // A stream set to throw must not take the game down over a log line.
  }
}

std::string Console::outside(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  uint32_t cp = 0;
  while (i < text.size()) {
    size_t start = i;
    if (!utf8_next(text, i, cp)) {
      utf8_append(out, 0xFFFD);
    } else if (!is_unsafe(cp)) {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

void Console::set_stream(std::ostream& out) {
  std::lock_guard<std::mutex> lock(_mutex);
  _out = &out;
}

}  // namespace quorl
