#pragma once
// ASCII-only character helpers: protocol tokens, host names, file extensions and hex digits are
// compared byte by byte, independent of the process locale.
#include <string>
#include <string_view>

namespace tarvik {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A copy of `text` with the letters A-Z lower-cased; every other byte (UTF-8 included) as it is.
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Whether `a` and `b` are equal once their letters A-Z are lower-cased (bytes beyond ASCII compare
// as they are).
constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// The value of one hexadecimal digit (either case), or -1 for any other character.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace tarvik
