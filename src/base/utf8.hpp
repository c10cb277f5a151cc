#pragma once
// The one check of well-formed UTF-8: no overlong forms, no encoded surrogates, nothing above
// U+10FFFF.
#include <cstddef>
#include <string_view>

namespace tarvik {

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `pos`, or 0 when the bytes
// there do not form one.
size_t utf8_sequence_length(std::string_view text, size_t pos);

// True when all of `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

}  // namespace tarvik
