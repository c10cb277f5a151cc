#pragma once
// The immutable application context, built once at start-up: identity and version, the declared
// sign-in window, security settings, updater settings, package information, the permission set,
// the embedded front end and the page API script.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "configuration/assets.hpp"
#include "configuration/permission_set.hpp"
#include "base/result.hpp"

namespace tarvik::config {

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
  std::string display() const;
};

Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct DeclaredWindow {
  std::string label;
  std::string page;
  std::string title;
  double width = 0;
  double height = 0;
  bool resizable = true;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool zoom_hotkeys = false;
};

struct SecuritySettings {
  bool content_security_policy = false;
  bool freeze_prototypes = false;
  bool serve_local_files = false;
  bool global_bridge = true;
};

struct Configuration {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
  std::vector<DeclaredWindow> windows;
  SecuritySettings security;
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  nlohmann::ordered_json plugins;  // one entry: "updater"
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

struct AppContext {
  Configuration config;
  PackageInfo package;
  std::string default_icon_key;  // embedded icon file whose 16×16 picture is the default icon
  PermissionAuthority permissions;
  AssetRecord assets;
  std::string page_api_script;
};

// The service's base URL this build talks to (the demo build points it at the local demo service).
std::string_view built_in_service_base_url();

Result<AppContext> build_context();

}  // namespace tarvik::config
