// Build tool: compresses every file below the front-end folder with brotli into one blob and writes
// the C++ table that finds them (a hash-and-displace perfect hash) plus the SHA-256 content hashes
// of the JavaScript files. Files of the optional extra folders (generated at build time) are added
// under the same keys as if they were in the front-end folder.
// Usage: embed_assets <public-dir> <out.cpp> <out.bin> [<extra-dir>...]
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "configuration/asset_hash.hpp"

namespace fs = std::filesystem;
using tarvik::config::asset_hash;

namespace {

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> compress(const std::vector<uint8_t>& input) {
  size_t out_size = BrotliEncoderMaxCompressedSize(input.size());
  if (out_size == 0) out_size = input.size() + 1024;
  std::vector<uint8_t> out(out_size);
  if (!BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, input.size(), input.data(), &out_size, out.data())) {
    std::cerr << "[embed] brotli failed\n";
    std::exit(1);
  }
  out.resize(out_size);
  return out;
}

std::string c_string(std::string_view text) {
  std::string out = "\"";
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string sha256_source(const std::vector<uint8_t>& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + b64 + "'";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: embed_assets <public-dir> <out.cpp> <out.bin> [<extra-dir>...]\n";
    return 2;
  }
  if (sodium_init() < 0) return 1;
  std::map<std::string, fs::path> files;  // sorted by key
  std::vector<fs::path> roots{argv[1]};
  for (int i = 4; i < argc; ++i) roots.emplace_back(argv[i]);
  for (const auto& root : roots) {
    if (!fs::is_directory(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::string key = "/" + fs::relative(entry.path(), root).generic_string();
      files[key] = entry.path();
    }
  }

  std::vector<std::string> keys;
  std::vector<size_t> offsets, sizes;
  std::vector<std::string> script_hashes;
  std::ofstream blob(argv[3], std::ios::binary | std::ios::trunc);
  size_t offset = 0;
  for (const auto& [key, path] : files) {
    auto bytes = read_file(path);
    auto packed = compress(bytes);
    blob.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    keys.push_back(key);
    offsets.push_back(offset);
    sizes.push_back(packed.size());
    offset += packed.size();
    if (key.size() > 3 && key.substr(key.size() - 3) == ".js") script_hashes.push_back(sha256_source(bytes));
  }
  blob.close();

  // Hash and displace: group keys into buckets, place the largest buckets first, and for each find
  // a seed under which all its keys land in distinct free slots.
  const size_t n = keys.size();
  const size_t slot_count = std::max<size_t>(1, n + n / 4 + 1);
  const size_t bucket_count = std::max<size_t>(1, n / 3 + 1);
  std::vector<std::vector<size_t>> buckets(bucket_count);
  for (size_t i = 0; i < n; ++i) buckets[asset_hash(keys[i], 0) % bucket_count].push_back(i);
  std::vector<size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });
  std::vector<long> slot_of_key(n, -1);
  std::vector<bool> taken(slot_count, false);
  std::vector<uint32_t> seeds(bucket_count, 1);
  for (size_t b : order) {
    if (buckets[b].empty()) continue;
    bool placed = false;
    for (uint32_t seed = 1; seed < 50'000'000 && !placed; ++seed) {
      std::vector<size_t> slots;
      bool clash = false;
      for (size_t k : buckets[b]) {
        size_t s = asset_hash(keys[k], seed) % slot_count;
        if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
          clash = true;
          break;
        }
        slots.push_back(s);
      }
      if (clash) continue;
      for (size_t j = 0; j < slots.size(); ++j) {
        taken[slots[j]] = true;
        slot_of_key[buckets[b][j]] = static_cast<long>(slots[j]);
      }
      seeds[b] = seed;
      placed = true;
    }
    if (!placed) {
      std::cerr << "[embed] no perfect hash found\n";
      return 1;
    }
  }

  std::vector<long> key_in_slot(slot_count, -1);
  for (size_t k = 0; k < n; ++k) key_in_slot[static_cast<size_t>(slot_of_key[k])] = static_cast<long>(k);

  std::ostringstream cpp;
  cpp << "// Generated by embed_assets from the front-end folder. Do not edit.\n"
      << "#include \"configuration/asset_table.hpp\"\n\n"
      << "extern \"C\" const unsigned char tarvik_assets_blob[];\n\n"
      << "namespace tarvik::config {\nnamespace {\n\nusing namespace std::string_view_literals;\n\n"
      << "const EmbeddedFile kFiles[] = {\n";
  for (size_t s = 0; s < slot_count; ++s) {
    long k = key_in_slot[s];
    if (k < 0) {
      cpp << "    {\"\"sv, nullptr, 0},\n";
    } else {
      cpp << "    {" << c_string(keys[static_cast<size_t>(k)]) << "sv, tarvik_assets_blob + "
          << offsets[static_cast<size_t>(k)] << ", " << sizes[static_cast<size_t>(k)] << "},\n";
    }
  }
  cpp << "};\n\nconst uint32_t kSeeds[] = {";
  for (size_t b = 0; b < bucket_count; ++b) cpp << (b ? ", " : "") << seeds[b];
  cpp << "};\n\nconst std::string_view kScriptHashes[] = {\n";
  for (const auto& h : script_hashes) cpp << "    " << c_string(h) << "sv,\n";
  if (script_hashes.empty()) cpp << "    \"\"sv,\n";
  cpp << "};\n\n}  // namespace\n\n"
      << "const AssetTable kEmbeddedAssets{kFiles, " << slot_count << ", kSeeds, " << bucket_count
      << ", kScriptHashes, " << script_hashes.size() << "};\n\n}  // namespace tarvik::config\n";

  std::ofstream out(argv[2], std::ios::trunc);
  out << cpp.str();
  std::cerr << "[embed] " << n << " files, " << offset << " bytes compressed\n";
  return 0;
}
