/*
 * Turns the release server's answer into an update offer, into an empty result when there is
 * nothing newer to install, or into an error text. The status and size are checked first, then the
 * body is parsed strictly, and its version is compared with the running one before the rest is
 * looked at. ReleaseBackend::check hands the reply in, and the offer's decoded signature is later
 * verified against the downloaded package.
 */
#include "updater/release_manifest.hpp"

#include <nlohmann/json.hpp>

#include "base/base64.hpp"
#include "configuration/app_context.hpp"

namespace tarvik::updater {
namespace {

using Json = nlohmann::json;

// Parses strictly: a key given twice in one object makes the manifest unreadable.
Result<Json> parse_strict(std::string_view body) {
  // One list of keys for each open nesting level. The root object starts at depth 0 but its keys
  // arrive at depth 1, hence the minus one below; an object inside it starts at depth 1 and uses
  // seen[1].
  std::vector<std::vector<std::string>> seen;
  bool duplicate = false;
  auto guard = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      seen.resize(static_cast<size_t>(depth) + 1);
      // A sibling object at the same depth would otherwise inherit the previous one's keys and be
      // refused.
      seen[static_cast<size_t>(depth)].clear();
    }
    if (event == Json::parse_event_t::key) {
      auto& keys = seen[static_cast<size_t>(depth) - 1];
      auto key = parsed.get<std::string>();
      for (const auto& k : keys) duplicate |= k == key;
      keys.push_back(key);
    }
    return true;
  };
  // With exceptions off, a syntax error yields a discarded value instead of a throw.
  Json value = Json::parse(body.begin(), body.end(), guard, false);
  if (value.is_discarded() || duplicate) return make_error("The release manifest could not be read.");
  return value;
}

}  // namespace

Result<int> compare_versions(std::string_view a, std::string_view b) {
  auto left = config::parse_semantic_version(a);
  auto right = config::parse_semantic_version(b);
  if (!left || !right) return make_error("invalid version");
  // Only these three numbers decide, major first: 1.2.4 against 1.2.3 gives 1.
  auto key = [](const config::SemanticVersion& v) { return std::tuple(v.major, v.minor, v.patch); };
  return key(*left) < key(*right) ? -1 : key(*left) == key(*right) ? 0 : 1;
}

Result<std::optional<ReleaseOffer>> read_release_manifest(long status, std::string_view body,
                                                          std::string_view platform_key,
                                                          std::string_view running_version) {
  if (status == 204) return std::optional<ReleaseOffer>();
  if (status != 200) return make_error("The release server answered with status " + std::to_string(status) + ".");
  if (body.size() > kMaxManifestBytes) return make_error("The release manifest is too large.");
  ASSIGN_OR_RETURN(auto parsed, parse_strict(body));
  // Through a const reference, [] cannot insert a missing key, but it requires the key to exist,
  // so contains() comes first throughout.
  const Json& manifest = parsed;
  if (!manifest.is_object() || !manifest.contains("version") || !manifest["version"].is_string())
    return make_error("The release manifest names no version.");
  std::string version = manifest["version"];
  auto order = compare_versions(version, running_version);
  if (!order) return make_error("The release manifest's version \"" + version + "\" is not a release version.");
  // An equal or older release ends here, so a missing package for this platform is no error then.
  if (*order <= 0) return std::optional<ReleaseOffer>();

  ReleaseOffer offer;
  offer.version = version;
  if (manifest.contains("notes")) {
    const Json& notes = manifest["notes"];
    if (notes.is_string())
      offer.notes = notes.get<std::string>();
    else if (!notes.is_null())
      return make_error("The release manifest's notes are not text.");
  }
  // Checked but not passed on; unlike the notes, a null is refused.
  if (manifest.contains("pub_date") && !manifest["pub_date"].is_string())
    return make_error("The release manifest's date is not text.");
  const Json* platforms = manifest.contains("platforms") ? &manifest["platforms"] : nullptr;
  std::string key(platform_key);
  if (!platforms || !platforms->is_object() || !platforms->contains(key) || !(*platforms)[key].is_object())
    return make_error("The release " + version + " has no package for " + key + ".");
  const Json& entry = (*platforms)[key];
  if (!entry.contains("url") || !entry["url"].is_string() || !entry.contains("signature") ||
      !entry["signature"].is_string())
    return make_error("The release " + version + " names no package or signature for " + key + ".");
  offer.url = entry["url"];
  std::string signature = entry["signature"];
  // The manifest wraps the signature file's text in base64; only that wrapping is checked here.
  auto decoded = base64_decode(signature);
  if (!decoded) return make_error("The release " + version + " carries an unreadable signature.");
  offer.signature = std::move(*decoded);
  return std::optional<ReleaseOffer>(std::move(offer));
}

}  // namespace tarvik::updater
