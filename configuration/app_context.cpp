/*
 * Assembles the application context from values fixed in the code and data embedded by the build,
 * and reads version strings. build_context() fills the configuration, checks the development URL
 * and the version, and then moves the parts into the context together with the permissions, the
 * asset record and the page script. If either check fails, the caller gets an error and no partly
 * filled context.
 */
#include "configuration/app_context.hpp"

#include <charconv>

#include "configuration/build_settings.hpp"
#include "base/web_url.hpp"

// The page API script, bundled from web/scripts/page-api at build time and embedded with a zero
// byte after it.
extern "C" const char tarvik_page_api_script[];

namespace tarvik::config {

std::string SemanticVersion::display() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  unsigned* parts[3] = {&v.major, &v.minor, &v.patch};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    size_t end = i < 2 ? text.find('.', pos) : text.size();
    if (end == std::string_view::npos || end == pos) return make_error("invalid version: " + std::string(text));
    std::string_view digits = text.substr(pos, end - pos);
    // A lone "0" is valid, "01" is not.
    if (digits.size() > 1 && digits[0] == '0') return make_error("invalid leading zero in version");
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *parts[i]);
    // The error code catches a number too large for unsigned; the pointer check catches trailing
    // characters, as in "3-beta".
    if (ec != std::errc() || ptr != digits.data() + digits.size())
      return make_error("invalid version: " + std::string(text));
    pos = end + 1;
  }
  return v;
}

std::string_view built_in_service_base_url() { return kServiceBaseUrl; }

Result<AppContext> build_context() {
  Configuration config;
  config.product_name = "Tarvik Skelmar";
  config.main_binary_name = "Tarvik Skelmar";
  config.version = "2.2.16";
  config.identifier = "com.kelvane";

  DeclaredWindow login;
  login.label = "login";
  login.page = "index.html";
  login.title = "Login";
  login.width = 524;
  login.height = 600;
  login.resizable = false;
  login.visible = false;
  login.decorations = false;
  login.transparent = true;
  login.shadow = false;
  login.zoom_hotkeys = false;
  config.windows.push_back(login);

  config.dev_url = "http://localhost:3001/";
  // Parsed just to check it; the configuration keeps the text.
  if (auto dev = parse_web_url(config.dev_url); !dev) return make_error("invalid development URL: " + dev.error());
  config.frontend_dist = "../public";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "../public/Images/simple.ico"};

  nlohmann::ordered_json updater;
  updater["endpoints"] = nlohmann::ordered_json::array({std::string(kUpdaterEndpoint)});
  updater["pubkey"] = std::string(kUpdaterPubkey);
  updater["windows"] = {{"installMode", "passive"}};
  config.plugins["updater"] = updater;

  ASSIGN_OR_RETURN(auto version, parse_semantic_version(config.version));

  PackageInfo package{config.product_name, version, "you", "Login and games list \xE2\x80\x94 brenlow server",
                      "kelvane"};

  // `config` is moved from here, so the package has to take its name and version before this
  // point.
  return AppContext{std::move(config),
                    std::move(package),
                    "/Images/simple.ico",
                    build_permission_authority(),
                    AssetRecord(kEmbeddedAssets),
                    std::string(tarvik_page_api_script)};
}

}  // namespace tarvik::config
