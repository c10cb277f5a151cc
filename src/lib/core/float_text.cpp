/*
 * Lets the standard library find the shortest round-trip digits, then splits them into sign,
 * digits and exponent and lays them out again in plain or exponent form.
 */
#include "core/float_text.hpp"

#include <charconv>
#include <cstdlib>

namespace tarvik {

std::string float_text(double value) {
  // Shortest round-trip digits in scientific layout: [-]d[.ddd]e(+|-)xx.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, ec == std::errc() ? static_cast<size_t>(end - buf) : 0);

  std::string out;
  if (!sci.empty() && sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a plus is skipped. Reading a number also drops
  // the padding: "e-07" gives -7.
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  if (digits == "0") exponent = 0;

  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      // For 1234.5 the digits are 12345 and the exponent is 3, so four digits go before the point.
      // For 1200 the digits 12 are padded with two zeros.
      size_t int_len = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, int_len);
        out += '.';
        out.append(digits, int_len, std::string::npos);
      }
    } else {
      out += "0.";
      // For 0.00012 the exponent is -4, which puts three zeros between the point and the digits
      // 12.
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(exponent));
  return out;
}

}  // namespace tarvik
