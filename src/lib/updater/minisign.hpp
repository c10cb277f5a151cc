#pragma once
// Checks a minisign signature with libsodium: the prehashed form ("ED", Ed25519 over the BLAKE2b-512
// hash of the file, what minisign writes by default) and the legacy form ("Ed", over the file
// itself). A signature holds when its key id is the key's id, the file's signature verifies and the
// global signature over the signature and its trusted comment verifies.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

struct crypto_generichash_blake2b_state;

namespace tarvik::updater {

struct MinisignKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> public_key{};
};

// Reads the configured key: the base64 of a minisign public key file (an untrusted comment line
// and the base64 of "Ed", the key id and the key), or the bare base64 line of such a file.
Result<MinisignKey> read_minisign_key(std::string_view configured);

// Verifies `data` against the text of a .minisig file. The error texts say what did not match.
Status verify_minisign(const MinisignKey& key, std::string_view data, std::string_view signature_file);

// The BLAKE2b-512 hash that the prehashed form signs, taken while a download arrives.
using MinisignHash = std::array<uint8_t, 64>;
class MinisignHasher {
 public:
  MinisignHasher();
  ~MinisignHasher();
  MinisignHasher(const MinisignHasher&) = delete;
  MinisignHasher& operator=(const MinisignHasher&) = delete;
  void update(std::string_view bytes);
  MinisignHash finish();

 private:
  std::unique_ptr<::crypto_generichash_blake2b_state> state_;
};

// Verifies a downloaded file whose hash `hash` was taken as it arrived: the prehashed form needs
// nothing else; the legacy form reads the file through a mapping.
Status verify_minisign_file(const MinisignKey& key, const std::filesystem::path& file, const MinisignHash& hash,
                            std::string_view signature_file);

}  // namespace tarvik::updater
