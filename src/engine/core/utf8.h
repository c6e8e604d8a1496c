// UTF-8 reading for texts that came from outside: strict decoding (no overlong
// forms, surrogates or code points past U+10FFFF) and repair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorl {

// Decodes the code point at s[i] into `cp` and advances `i` past it. On an
// invalid sequence returns false and advances `i` by one byte.
bool utf8_next(std::string_view s, size_t& i, uint32_t& cp);

// Appends code point `cp` (assumed valid) to `out`.
void utf8_append(std::string& out, uint32_t cp);

bool utf8_valid(std::string_view s);

// `s` with each invalid byte replaced by U+FFFD.
std::string utf8_fix(std::string_view s);

}  // namespace quorl
