/*
 * Checks minisign signatures with libsodium, for data in memory or for a file on disk.
 * read_minisign_key turns the configured text into a key id and an Ed25519 public key; both verify
 * functions then share verify_signature_file and differ only in how the signed content is
 * supplied. Two signatures must hold: one over the content or its hash, and a global one that ties
 * the trusted comment to the first. MinisignHasher builds the hash piece by piece, so content need
 * not be in memory at once.
 */
#include "updater/minisign.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <cstring>
#include <optional>
#include <vector>

#include "base/base64.hpp"

namespace tarvik::updater {
namespace {

constexpr const char* kBadKey = "The updater's public key is not a minisign public key.";
constexpr const char* kBadSignature = "The update's signature could not be read.";
constexpr const char* kWrongKey = "The update was signed with another key.";
constexpr const char* kNotVerified = "The update's signature does not match the download.";
constexpr const char* kCommentChanged =
    "The trusted comment of the update's signature was changed after signing, so the update was not installed.";

std::optional<std::vector<uint8_t>> decode_base64(std::string_view text) {
  auto decoded = base64_decode(text);
  if (!decoded) return std::nullopt;
  return std::vector<uint8_t>(decoded->begin(), decoded->end());
}

// Splits text into lines (a final line end is optional; "\r\n" counts as one).
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the given text, which has to outlive them.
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

// A text shorter than the prefix gives a shorter substr and so does not match.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

Result<MinisignKey> read_minisign_key(std::string_view configured) {
  // A key file is configured as the base64 of its whole text, so its key line is decoded a second
  // time below. A bare key line is decoded here only to find that it has no comment line.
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
  // The 42 bytes are the two letters "Ed", 8 bytes of key id and 32 bytes of public key, which
  // gives the offsets 2 and 10 below.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') return make_error(kBadKey);
  MinisignKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.public_key.data(), raw->data() + 10, 32);
  return key;
}

namespace {

// Reads the signature file and checks both signatures; `verify_file` checks the file's signature
// in the form the signature names (prehashed or not) and answers libsodium's result.
Status verify_signature_file(const MinisignKey& key, std::string_view signature_file,
                             const std::function<int(bool prehashed, const uint8_t* file_signature)>& verify_file) {
  // libsodium answers 1 when it was already initialised, so only a negative result is a failure.
  if (sodium_init() < 0) return make_error(kBadSignature);
  auto lines = lines_of(signature_file);
  if (lines.size() < 4 || !starts_with(lines[0], "untrusted comment:") || !starts_with(lines[2], "trusted comment: "))
    return make_error(kBadSignature);
  auto signature = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  // The file signature's 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the
  // signature itself; the global signature is the bare 64 bytes.
  if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return make_error(kBadSignature);
  const uint8_t* algorithm = signature->data();
  const uint8_t* key_id = signature->data() + 2;
  const uint8_t* file_signature = signature->data() + 10;
  // The second letter names the form: "ED" signs a hash of the content, "Ed" the content itself.
  // The public key carries "Ed" in both cases.
  bool prehashed = algorithm[0] == 'E' && algorithm[1] == 'D';
  bool legacy = algorithm[0] == 'E' && algorithm[1] == 'd';
  if (!prehashed && !legacy) return make_error(kBadSignature);
  // The key id only picks the clearer message; the proof is in the signature checks that follow.
  if (std::memcmp(key_id, key.key_id.data(), 8) != 0) return make_error(kWrongKey);
  if (verify_file(prehashed, file_signature) != 0) return make_error(kNotVerified);

  // The file's signature holds: a failing global signature now means a changed trusted comment.
  std::string_view trusted = lines[2].substr(std::strlen("trusted comment: "));
  // The global signature covers the 64 bytes of the file signature followed directly by the
  // comment's text, without its "trusted comment: " prefix and line end. A comment taken from
  // another signature therefore fails.
  std::vector<uint8_t> signed_comment(file_signature, file_signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                  key.public_key.data()) != 0)
    return make_error(kCommentChanged);
  return {};
}

int verify_whole(const MinisignKey& key, const uint8_t* file_signature, std::string_view data) {
  return crypto_sign_verify_detached(file_signature, reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                     key.public_key.data());
}

int verify_prehash(const MinisignKey& key, const uint8_t* file_signature, const MinisignHash& hash) {
  return crypto_sign_verify_detached(file_signature, hash.data(), hash.size(), key.public_key.data());
}

}  // namespace

MinisignHasher::MinisignHasher() {
  // Without libsodium the state stays empty, and update and finish then do no hashing.
  if (sodium_init() < 0) return;
  state_ = std::make_unique<crypto_generichash_state>();
  // Minisign's prehashed form signs an unkeyed BLAKE2b hash of 64 bytes, hence no key and the
  // maximum length. finish has to ask for the same length.
  crypto_generichash_init(state_.get(), nullptr, 0, crypto_generichash_BYTES_MAX);
}

MinisignHasher::~MinisignHasher() = default;

void MinisignHasher::update(std::string_view bytes) {
  if (state_) crypto_generichash_update(state_.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

MinisignHash MinisignHasher::finish() {
  MinisignHash hash{};
  if (state_) crypto_generichash_final(state_.get(), hash.data(), hash.size());
  // The state is used up: later updates are ignored, and a hasher serves for one content only.
  state_.reset();
  return hash;
}

Status verify_minisign(const MinisignKey& key, std::string_view data, std::string_view signature_file) {
  return verify_signature_file(key, signature_file, [&](bool prehashed, const uint8_t* file_signature) {
    // The signature file, not the caller, decides the form, so the data is hashed only when the
    // prehashed one is named.
    if (!prehashed) return verify_whole(key, file_signature, data);
    MinisignHasher hasher;
    hasher.update(data);
    return verify_prehash(key, file_signature, hasher.finish());
  });
}

// `hash` must be a MinisignHasher result over exactly the bytes of `file`, because the prehashed
// form checks it without opening the file.
Status verify_minisign_file(const MinisignKey& key, const std::filesystem::path& file, const MinisignHash& hash,
                            std::string_view signature_file) {
  return verify_signature_file(key, signature_file, [&](bool prehashed, const uint8_t* file_signature) {
    if (prehashed) return verify_prehash(key, file_signature, hash);
    // The legacy form signs the file itself: read it through a mapping, which the kernel can drop
    // again, instead of into the heap.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // Every non-zero answer counts as a failed check, so a file that cannot be opened, measured or
    // mapped is refused with the same message as a wrong signature.
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return -1;
    }
    size_t size = static_cast<size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file is checked as zero bytes without a mapping.
    // The mapping stays valid after the descriptor is closed.
    void* mapped = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
    ::close(fd);
    if (size && mapped == MAP_FAILED) return -1;
    // Only a hint for reading ahead; its result does not matter to the check.
    if (size) ::madvise(mapped, size, MADV_SEQUENTIAL);
    // The result is kept in a variable so that the mapping can be released before returning.
    int verified = verify_whole(key, file_signature, std::string_view(static_cast<const char*>(mapped), size));
    if (size) ::munmap(mapped, size);
    return verified;
  });
}

}  // namespace tarvik::updater
