#pragma once
// The one text form of a 64-bit float that the program writes (settings file, page answers, error
// descriptions): the shortest decimal that reads back to the same value, without an exponent when
// the first significant digit's decimal exponent lies in -5..15 ("1.0", "0.00001",
// "1000000000000000.0"), else as "1e+16", "1.5e-7". Independent of the C locale.
#include <string>

namespace tarvik {

// `value` must be finite; negative zero is written "-0.0".
std::string float_text(double value);

}  // namespace tarvik
