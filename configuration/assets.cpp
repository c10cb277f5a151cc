/*
 * Finds, decompresses and serves the embedded files. serve_app_path() turns a request path into
 * candidate keys and passes them to lookup(), which has find() hash the key to its slot and then
 * unpacks the file there; the content type follows from the key that was found. Nothing is cached,
 * so each successful lookup decompresses the file again. The record refers to its table without
 * copying it, so the table must outlive it.
 */
#include "configuration/assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>

#include "base/ascii.hpp"
#include "configuration/asset_hash.hpp"
#include "base/utf8.hpp"

namespace tarvik::config {

// The first check also keeps the two remainders from dividing by zero. An unknown key hashes to
// some slot too, so the stored key has to be compared before the file is returned.
const EmbeddedFile* AssetRecord::find(std::string_view key) const {
  if (table_.slot_count == 0 || table_.bucket_count == 0) return nullptr;
  uint64_t bucket = asset_hash(key, 0) % table_.bucket_count;
  uint64_t slot = asset_hash(key, table_.bucket_seeds[bucket]) % table_.slot_count;
  const EmbeddedFile& file = table_.files[slot];
  if (file.key.empty() || file.key != key) return nullptr;
  return &file;
}

bool AssetRecord::contains(std::string_view key) const { return find(key) != nullptr; }

std::optional<std::vector<uint8_t>> AssetRecord::lookup(std::string_view key) const {
  const EmbeddedFile* file = find(key);
  if (!file) return std::nullopt;
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::vector<uint8_t> out;
  std::array<uint8_t, 65536> chunk{};
  size_t available_in = file->size;
  const uint8_t* next_in = file->data;
  for (;;) {
    // The output space is renewed each round, while the input position carries over. A file of
    // 150000 bytes takes three rounds: 65536, 65536 and 18928 bytes.
    size_t available_out = chunk.size();
    uint8_t* next_out = chunk.data();
    auto result =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Copied before the result is looked at, because the round that ends the stream can deliver
    // bytes too.
    out.insert(out.end(), chunk.data(), next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // corrupt or truncated stream: treated as absent
  }
}

// The views point into the table's own keys and come in slot order, which is not alphabetical.
std::vector<std::string_view> AssetRecord::keys() const {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < table_.slot_count; ++i)
    if (!table_.files[i].key.empty()) out.push_back(table_.files[i].key);
  return out;
}

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string percent_decode_utf8(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the sign; otherwise the "%" stays as it is, as in "%4"
    // at the end or "%zz". Decoding happens once, so "%2520" becomes "%20".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  // UTF-8 is checked after all escapes are decoded, since one character may span several: "%C3%A9"
  // is a single letter. An invalid byte is replaced alone and the scan resumes at the next one.
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8_sequence_length(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes, i, n);
      i += n;
    }
  }
  return out;
}

std::string content_type_for(std::string_view key) {
  struct Type {
    std::string_view ext, type;
  };
  static constexpr std::array<Type, 16> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/vnd.microsoft.icon"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".mp3", "audio/mpeg"},
      {".ttf", "font/ttf"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".ini", "text/plain; charset=utf-8"},
  }};
  // The dot is part of the suffix, so ".json" does not match ".js". Case counts: "/a.PNG" gets the
  // general type below.
  for (const auto& t : kTypes)
    if (ends_with(key, t.ext)) return std::string(t.type);
  return "application/octet-stream";
}

AssetResponse serve_app_path(const AssetRecord& assets, std::string_view path_and_query) {
  std::string_view path = path_and_query.substr(0, path_and_query.find_first_of("?#"));
  // Dropped before decoding, so a final "%2F" is not taken for the trailing slash.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode_utf8(path);
  // The leading slash is removed and put back below, so "main" and "/main" give the same key, and
  // an empty path or "/" gives "/index.html".
  if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  if (decoded.empty()) decoded = "index.html";
  std::string key = "/" + decoded;

  for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
    if (auto body = assets.lookup(candidate)) {
      return AssetResponse{200, content_type_for(candidate), candidate, std::move(*body)};
    }
  }
  // A page that does not exist shows the sign-in page; any other missing file is a plain 404.
  std::string_view name = std::string_view(key).substr(key.rfind('/') + 1);
  // Looks at the last path segment alone: "/v1.2/main" and "/old.html" fall back to the sign-in
  // page, "/sounds/x.mp3" does not.
  bool names_other_file = name.find('.') != std::string_view::npos && !ends_with(name, ".html");
  if (!names_other_file) {
    if (auto body = assets.lookup("/index.html"))
      return AssetResponse{200, content_type_for("/index.html"), "/index.html", std::move(*body)};
  }
  return AssetResponse{404, "text/plain; charset=utf-8", {}, {}};
}

}  // namespace tarvik::config
