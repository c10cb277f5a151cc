#pragma once
// Base64 with the standard alphabet and "=" padding, through libsodium.
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

std::string base64_encode(std::string_view bytes);

// The bytes of `text`, or nothing when any of it is not canonical padded base64 (characters
// outside the alphabet, missing padding, bits beyond the data in the last character).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tarvik
