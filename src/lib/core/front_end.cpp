/*
 * Translates the application context into the structure the platform starts from. Asset serving
 * stays a callback that is run per request, while the policy, icon, script and window options are
 * filled in once. Each window declared in the configuration becomes one startup window, in the
 * declared order.
 */
#include "core/front_end.hpp"

#include <utility>

#include "base/web_url.hpp"
#include "configuration/assets.hpp"
#include "configuration/icon_pixels.hpp"

namespace tarvik {

platform::FrontEnd front_end_of(const config::AppContext& context) {
  platform::FrontEnd front_end;
  // Captures the assets by reference, so they are not copied and each request reads them from the
  // context.
  front_end.serve_app_path = [&assets = context.assets](std::string_view path_and_query) {
    config::AssetResponse served = config::serve_app_path(assets, path_and_query);
    return platform::AppResponse{served.status, std::move(served.content_type), std::move(served.body)};
  };
  front_end.app_page_policy = std::string(config::kAppPagePolicy);
  front_end.default_icon = {config::kDefaultIconSize, config::kDefaultIconSize, config::default_icon_rgba()};
  front_end.page_api_script = context.page_api_script;
  for (const auto& declared : context.config.windows) {
    platform::WindowOptions options;
    options.label = declared.label;
    // The declared page is joined to the app origin with one slash, so a page "a.html" is loaded
    // from the origin's "/a.html".
    options.url = std::string(kAppOriginUrl) + "/" + declared.page;
    options.title = declared.title;
    options.width = declared.width;
    options.height = declared.height;
    options.resizable = declared.resizable;
    options.decorations = declared.decorations;
    options.transparent = declared.transparent;
    options.visible = declared.visible;
    options.zoom_keys = declared.zoom_hotkeys;
    // A file or link dropped on the program's own page must not navigate it away.
    options.drop_navigation = false;
    // Every declared window gets this identity, whatever its label.
    options.identity = platform::Identity::Main;
    front_end.startup_windows.push_back(std::move(options));
  }
  return front_end;
}

}  // namespace tarvik
