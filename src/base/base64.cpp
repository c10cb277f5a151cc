/*
 * Wraps libsodium's base64 calls, sizing a string for each and then cutting it to the length
 * really used.
 */
#include "base/base64.hpp"

#include <sodium.h>

namespace tarvik {

std::string base64_encode(std::string_view bytes) {
  const std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string encoded(size, '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  encoded.resize(size - 1);  // the encoder counts its closing NUL
  return encoded;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (sodium_init() < 0) return std::nullopt;
  // Rounded up to leave room: 8 characters give a 9-byte buffer for at most 6 bytes.
  std::string decoded(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at a foreign character without failing, so `end` must
  // also be at the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), text.data(), text.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  decoded.resize(length);
  return decoded;
}

}  // namespace tarvik
