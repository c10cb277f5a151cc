#pragma once
// The embedded front end as the build lays it out: every file below `public/`, brotli-compressed,
// in a perfect-hash table, plus the content hashes of its JavaScript files.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvik::config {

struct EmbeddedFile {
  std::string_view key;  // "/Images/Flags/brazil.png"
  const uint8_t* data;   // one brotli stream
  size_t size;
};

struct AssetTable {
  const EmbeddedFile* files;  // slot order; an empty key marks an empty slot
  size_t slot_count;
  const uint32_t* bucket_seeds;
  size_t bucket_count;
  const std::string_view* script_hashes;  // "'sha256-…'" per JavaScript file
  size_t script_hash_count;
};

// Generated at build time.
extern const AssetTable kEmbeddedAssets;

}  // namespace tarvik::config
