#pragma once
// The updater's settings from the configuration's plugin settings: whether a usable public key is
// set, and the checked updater that a check builds from them.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace tarvik::updater {

inline constexpr std::string_view kPubkeyPlaceholder = "REPLACE_WITH_UPDATER_PUBKEY";
inline constexpr const char* kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";

// True when the plugin settings hold an `updater` entry whose `pubkey` is a text that, trimmed of
// Unicode white space, is neither empty nor the placeholder and decodes as canonical padded base64.
bool updater_pubkey_is_set(const nlohmann::ordered_json& plugins);

// What one check works with: the manifest address (its target and architecture filled in), the
// key, the running version, the request time-out and the before-exit action for its record.
struct Updater {
  std::string manifest_url;
  std::string public_key;
  std::string current_version;
  std::chrono::seconds timeout{20};
  std::function<void()> before_exit;
};

// The target and architecture names of the release this program runs as ("linux", "x86_64").
std::string_view release_target();
std::string_view release_arch();

// Builds the updater from the plugin settings; fails when the endpoint is missing or not https.
Result<Updater> build_updater(const nlohmann::ordered_json& plugins, std::string current_version,
                              std::chrono::seconds timeout, std::function<void()> before_exit);

}  // namespace tarvik::updater
