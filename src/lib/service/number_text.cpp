/*
 * Checks and converts numbers held as text. parse_float_text matches the whole text against its
 * own grammar before decimal_to_double hands it to strtod_l, so forms that only strtod accepts,
 * such as hexadecimal floats or leading white space, never get that far. parse_integer_text needs
 * no library call: it gathers the magnitude unsigned and applies sign and range at the end.
 */
#include "service/number_text.hpp"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "base/ascii.hpp"

namespace tarvik::service {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The "C" locale, so that the decimal point is always '.', whatever the process locale says.
locale_t c_locale() {
  // Built once, on the first call, even when several threads arrive together.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

double decimal_to_double(std::string_view checked) {
  // strtod_l needs a terminated string, which a string_view does not promise.
  std::string text(checked);
  return strtod_l(text.c_str(), nullptr, c_locale());
}

std::optional<double> parse_float_text(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string_view rest = text.substr(i);
  if (ascii_iequals(rest, "inf") || ascii_iequals(rest, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (ascii_iequals(rest, "nan")) return std::numeric_limits<double>::quiet_NaN();

  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (is_digit(text[i])) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." stops here.
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  // Refuses leftovers: "1.2.3" stopped the loop at its second point.
  if (i != text.size()) return std::nullopt;
  // strtod does not take a leading '+'.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return decimal_to_double(text);
}

std::optional<int64_t> parse_integer_text(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so the next line cannot wrap. At magnitude 1844674407370955161 a
    // digit 5 still fits, while a 6 lowers the bound to 1844674407370955160 and is refused.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  constexpr auto max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (!negative) {
    if (magnitude > max) return std::nullopt;
    return static_cast<int64_t>(magnitude);
  }
  if (magnitude > max + 1) return std::nullopt;
  // The lowest value has magnitude 9223372036854775808, which int64_t cannot hold as a positive
  // number to negate, so it is returned directly.
  return magnitude == max + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
}

}  // namespace tarvik::service
