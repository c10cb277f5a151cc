#pragma once
// The release manifest at the updater endpoint: HTTP 204 means no update; 200 carries a JSON object
//   {"version": "2.2.17", "notes": "..." | null, "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64 of the .minisig>"}}}
// An update exists only when `version` is a plain major.minor.patch strictly above the running one.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace tarvik::updater {

inline constexpr size_t kMaxManifestBytes = 1024 * 1024;

struct ReleaseOffer {
  std::string version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;  // the .minisig file's text
};

// Reads the manifest reply for the platform key ("linux-x86_64"); none when nothing newer is offered.
Result<std::optional<ReleaseOffer>> read_release_manifest(long status, std::string_view body,
                                                          std::string_view platform_key,
                                                          std::string_view running_version);

// Orders two "major.minor.patch" versions; fails when either is not one.
Result<int> compare_versions(std::string_view a, std::string_view b);

}  // namespace tarvik::updater
