#pragma once
// The hash of the embedded file table, shared by the build tool that lays the table out and the
// program that looks keys up: FNV-1a over the key's bytes, seeded. A first hash picks a bucket
// whose stored seed then places the key in exactly one slot (hash and displace), so a lookup costs
// two hashes and one key comparison and never probes.
#include <cstdint>
#include <string_view>

namespace tarvik::config {

constexpr uint64_t asset_hash(std::string_view key, uint64_t seed) {
  uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
  for (char c : key) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

}  // namespace tarvik::config
