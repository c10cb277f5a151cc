#pragma once
// Lookup in the embedded front end and the rules that serve a request under the app origin.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configuration/asset_table.hpp"

namespace tarvik::config {

class AssetRecord {
 public:
  explicit AssetRecord(const AssetTable& table) : table_(table) {}

  // The decompressed bytes of the file with exactly this key, or nothing.
  std::optional<std::vector<uint8_t>> lookup(std::string_view key) const;
  bool contains(std::string_view key) const;
  std::vector<std::string_view> keys() const;
  const AssetTable& table() const { return table_; }

 private:
  const EmbeddedFile* find(std::string_view key) const;
  const AssetTable& table_;
};

// Sent with every app-origin response: the program's pages load no inner frames or plugin objects,
// so no framed document can reach the command bridge (which every frame of an app page could
// otherwise call, passing the gate as the page itself).
inline constexpr std::string_view kAppPagePolicy = "frame-src 'none'; child-src 'none'; object-src 'none'";

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string key;  // the key that was served
  std::vector<uint8_t> body;
};

// Serves the path part of an app-origin request URL ("/main?x=1#f" → main.html). Query and
// fragment are ignored, one trailing "/" is dropped, the path is percent-decoded; then the key,
// key + ".html", key + "/index.html" are tried. A missing page falls back to the sign-in page;
// a missing file with another extension answers 404, so images fire their error handlers and
// fetches of sounds fail instead of decoding HTML.
AssetResponse serve_app_path(const AssetRecord& assets, std::string_view path_and_query);

std::string content_type_for(std::string_view key);

// Percent-decodes; bytes that are not valid UTF-8 afterwards become U+FFFD.
std::string percent_decode_utf8(std::string_view text);

}  // namespace tarvik::config
