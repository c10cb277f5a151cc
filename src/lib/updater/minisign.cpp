#include "updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace tarvik::updater {
namespace {

constexpr const char* kBadKey = "The updater's public key is not a minisign public key.";
constexpr const char* kBadSignature = "The update's signature could not be read.";
constexpr const char* kWrongKey = "The update was signed with another key.";
constexpr const char* kNotVerified = "The update's signature does not match the download.";

std::optional<std::vector<uint8_t>> decode_base64(std::string_view text) {
  if (sodium_init() < 0) return std::nullopt;
  std::vector<uint8_t> bytes(text.size() / 4 * 3 + 3);
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

// Splits text into lines (a final line end is optional; "\r\n" counts as one).
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

Result<MinisignKey> read_minisign_key(std::string_view configured) {
  auto file = decode_base64(configured);
  if (!file) return make_error(kBadKey);
  std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());
  std::string_view key_line = text;
  if (starts_with(text, "untrusted comment:")) {
    auto lines = lines_of(text);
    if (lines.size() < 2) return make_error(kBadKey);
    key_line = lines[1];
  } else {
    // the bare key line itself was configured: `configured` already was its base64
    key_line = configured;
  }
  auto raw = decode_base64(key_line);
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') return make_error(kBadKey);
  MinisignKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.public_key.data(), raw->data() + 10, 32);
  return key;
}

Status verify_minisign(const MinisignKey& key, std::string_view data, std::string_view signature_file) {
  if (sodium_init() < 0) return make_error(kBadSignature);
  auto lines = lines_of(signature_file);
  if (lines.size() < 4 || !starts_with(lines[0], "untrusted comment:") ||
      !starts_with(lines[2], "trusted comment: "))
    return make_error(kBadSignature);
  auto signature = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return make_error(kBadSignature);
  const uint8_t* algorithm = signature->data();
  const uint8_t* key_id = signature->data() + 2;
  const uint8_t* file_signature = signature->data() + 10;
  bool prehashed = algorithm[0] == 'E' && algorithm[1] == 'D';
  bool legacy = algorithm[0] == 'E' && algorithm[1] == 'd';
  if (!prehashed && !legacy) return make_error(kBadSignature);
  if (std::memcmp(key_id, key.key_id.data(), 8) != 0) return make_error(kWrongKey);

  int verified;
  if (prehashed) {
    uint8_t hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(file_signature, hash, sizeof hash, key.public_key.data());
  } else {
    verified = crypto_sign_verify_detached(file_signature, reinterpret_cast<const uint8_t*>(data.data()),
                                           data.size(), key.public_key.data());
  }
  if (verified != 0) return make_error(kNotVerified);

  std::string_view trusted = lines[2].substr(std::strlen("trusted comment: "));
  std::vector<uint8_t> signed_comment(file_signature, file_signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                  key.public_key.data()) != 0)
    return make_error(kNotVerified);
  return {};
}

}  // namespace tarvik::updater
