/*
 * Reads the updater's part of the plugin settings in two steps that share no state.
 * updater_pubkey_is_set decides whether the key is usable; build_updater then fills the platform
 * into the endpoint, insists on https and gathers what a check needs. build_updater copies the key
 * without judging it, so a caller must ask updater_pubkey_is_set first.
 */
#include "updater/updater_settings.hpp"

#include <vector>

#include "base/base64.hpp"
#include "base/web_url.hpp"

namespace tarvik::updater {
namespace {

// Standard alphabet, "=" padding required, no bits beyond the data in the last character.
bool is_canonical_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  return base64_decode(text).has_value();
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement containing `from` cannot loop
  // forever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

bool updater_pubkey_is_set(const nlohmann::ordered_json& plugins) {
  if (!plugins.is_object() || plugins.empty() || !plugins.contains("updater")) return false;
  const auto& entry = plugins["updater"];
  if (!entry.is_object() || !entry.contains("pubkey") || !entry["pubkey"].is_string()) return false;
  const auto& text = entry["pubkey"].get_ref<const std::string&>();
  std::string_view key = trim_unicode_whitespace(text);
  if (key.empty() || key == kPubkeyPlaceholder) return false;
  return is_canonical_base64(key);
}

std::string_view release_target() { return "linux"; }

std::string_view release_arch() {
#if defined(__aarch64__)
  return "aarch64";
#else
  return "x86_64";
#endif
}

Result<Updater> build_updater(const nlohmann::ordered_json& plugins, std::string current_version,
                              std::chrono::seconds timeout, std::function<void()> before_exit) {
  const auto* entry = plugins.is_object() && plugins.contains("updater") ? &plugins["updater"] : nullptr;
  if (!entry || !entry->is_object()) return make_error("the updater is not configured");
  const auto& endpoints = entry->value("endpoints", nlohmann::ordered_json::array());
  if (!endpoints.is_array() || endpoints.empty() || !endpoints[0].is_string())
    return make_error("no updater endpoint is configured");
  // Only the first endpoint counts. On an x86_64 build "{{target}}-{{arch}}" in it becomes
  // "linux-x86_64" before parsing, so the https test sees the final address.
  std::string url = endpoints[0].get<std::string>();
  replace_all(url, "{{target}}", release_target());
  replace_all(url, "{{arch}}", release_arch());
  auto parsed = parse_web_url(url);
  if (!parsed || parsed->scheme != "https") return make_error(kInsecureEndpoint);

  Updater updater;
  updater.manifest_url = parsed->serialize();
  // value() throws when `pubkey` holds something other than text, which updater_pubkey_is_set
  // rules out. The trimmed view points into a temporary, so it is copied within this statement.
  updater.public_key = std::string(trim_unicode_whitespace(entry->value("pubkey", std::string())));
  updater.current_version = std::move(current_version);
  updater.timeout = timeout;
  updater.before_exit = std::move(before_exit);
  return updater;
}

}  // namespace tarvik::updater
