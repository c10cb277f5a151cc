#pragma once
// Reading numbers written as text, as the service's replies hold them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::service {

// The nearest 64-bit float to a decimal number whose form was already checked (optional sign,
// digits with at most one point, optional exponent). Overflow gives an infinity, underflow zero.
double decimal_to_double(std::string_view checked);

// A decimal floating-point number as a text field of a reply may hold it: an optional sign, digits
// with at most one decimal point anywhere among them (at least one digit), an optional exponent
// ("e" or "E", optional sign, digits); or "inf", "infinity", "nan" in any letter case after the
// optional sign. Anything else, the empty text included, is no number.
std::optional<double> parse_float_text(std::string_view text);

// An optional single sign followed by ASCII digits only, within the signed 64-bit range.
std::optional<int64_t> parse_integer_text(std::string_view text);

}  // namespace tarvik::service
