// Room codes: an IPv4 address (and a port other than the default) in a
// 32-symbol alphabet with a weighted check symbol, "XXXX-XXXX[XXX]".
#include "core/config/g.h"

#include <cctype>
#include <cstring>

namespace quorl {

namespace {

int symbol_value(char c) {
  const char* p = std::strchr(G::CODE_ALPHABET, c);
  return (p && c != '\0') ? static_cast<int>(p - G::CODE_ALPHABET) : -1;
}

// One dotted part: one to three decimal digits worth 0..255. Keeping only the
// low 8 bits of a bigger number would hand out a code for another address.
bool read_part(std::string_view s, uint32_t& out) {
  if (s.empty() || s.size() > 3) return false;
  uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  if (v > 255) return false;
  out = v;
  return true;
}

}  // namespace

std::string G::encode_room(std::string_view ip, int port) {
  // Cutting a bad port to 16 bits would name another server's port.
  if (port < 1 || port > 65535) return "";
  uint64_t addr = 0;
  int parts = 0;
  size_t start = 0;
  for (;;) {
    size_t dot = ip.find('.', start);
    std::string_view part = ip.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    uint32_t v = 0;
    if (!read_part(part, v) || ++parts > 4) return "";
    addr = (addr << 8) | v;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts != 4) return "";
  uint64_t value = addr;
  int n = 7;
  if (port != PORT) {
    value = (value << 16) | static_cast<uint64_t>(port);
    n = 10;
  }
  std::string sym;
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    int d = static_cast<int>((value >> (5 * (n - 1 - i))) & 31);
    sym += CODE_ALPHABET[d];
    sum += d * (i + 1);
  }
  sym += CODE_ALPHABET[sum % 32];
  return sym.substr(0, 4) + "-" + sym.substr(4);
}

Value G::decode_room(std::string_view code) {
  if (code.size() > 64) return Value::array();
  std::string s;
  for (char c : code) {
    if (c == '-' || c == ' ') continue;
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c == 'O') c = '0';
    if (c == 'I' || c == 'L') c = '1';
    s += c;
  }
  if (s.size() != 8 && s.size() != 11) return Value::array();
  uint64_t value = 0;
  int sum = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    int d = symbol_value(s[i]);
    if (d < 0) return Value::array();
    value = (value << 5) | static_cast<uint64_t>(d);
    sum += d * static_cast<int>(i + 1);
  }
  if (symbol_value(s.back()) != sum % 32) return Value::array();
  int port = PORT;
  if (s.size() == 11) {
    port = static_cast<int>(value & 0xFFFF);
    value >>= 16;
    // No code is ever made for port 0, and nothing can be joined there.
    if (port == 0) return Value::array();
  }
  uint32_t a = static_cast<uint32_t>(value & 0xFFFFFFFFu);
  std::string ip = std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                   std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
  return Value::array({ip, port});
}

}  // namespace quorl
