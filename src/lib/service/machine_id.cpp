#include "service/machine_id.hpp"

#include <sodium.h>

#include <array>
#include <cstdio>

#include "base/ascii.hpp"
#include "base/file_read.hpp"
#include "base/web_url.hpp"

namespace tarvik::service {
namespace {

// The program's own key: the same machine gives other programs unrelated identifiers.
constexpr std::array<unsigned char, crypto_generichash_KEYBYTES> kAppKey{
    0x5b, 0x1e, 0xa4, 0x93, 0x0c, 0x7d, 0x62, 0xf8, 0x2a, 0xd1, 0x4e, 0x86, 0x3f, 0xb7, 0x19, 0xc5,
    0x70, 0x08, 0xe3, 0x5a, 0x9d, 0x24, 0x6b, 0xfe, 0x41, 0xca, 0x17, 0x8f, 0x36, 0xd9, 0x02, 0xae};

}  // namespace

std::string app_specific_machine_id(std::string_view raw) {
  std::string_view text = trim_unicode_whitespace(raw);
  if (text.size() != 32) return "";
  std::array<unsigned char, 16> id{};
  for (size_t i = 0; i < id.size(); ++i) {
    int high = hex_value(text[2 * i]), low = hex_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return "";
    id[i] = static_cast<unsigned char>(high * 16 + low);
  }
  if (sodium_init() < 0) return "";
  std::array<unsigned char, 16> hash{};
  crypto_generichash(hash.data(), hash.size(), id.data(), id.size(), kAppKey.data(), kAppKey.size());
  // Marked as a random (version 4, RFC 4122 variant) UUID, as derived machine ids are.
  hash[6] = static_cast<unsigned char>((hash[6] & 0x0F) | 0x40);
  hash[8] = static_cast<unsigned char>((hash[8] & 0x3F) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", hash[0],
                hash[1], hash[2], hash[3], hash[4], hash[5], hash[6], hash[7], hash[8], hash[9], hash[10], hash[11],
                hash[12], hash[13], hash[14], hash[15]);
  return out;
}

std::string machine_id_from_file(const std::filesystem::path& file) {
  // A machine id file is one short line: a longer file is none.
  constexpr size_t kMachineIdLimit = 256;
  const auto text = read_file(file, kMachineIdLimit);
  return text ? app_specific_machine_id(*text) : "";
}

}  // namespace tarvik::service
