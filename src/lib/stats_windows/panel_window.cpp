#include "stats_windows/panel_window.hpp"

#include "configuration/icon_pixels.hpp"
#include "base/web_url.hpp"

namespace tarvik::stats_windows {

Status build_panel_window(App& app, const PanelWindowKind& kind, const SavedPlace& saved) {
  auto monitors = app.platform.monitors();
  std::vector<platform::Monitor> monitor_list = monitors ? *monitors : std::vector<platform::Monitor>{};
  double scale = expected_scale(monitor_list);

  platform::WindowOptions options;
  options.label = kind.label;
  options.url = std::string(kAppOriginUrl) + "/" + kind.page;
  options.title = kind.title;
  options.width = inner_logical(saved.width, kind.default_width, 0, scale);
  options.height = inner_logical(saved.height, kind.default_height, 0, scale);
  options.min_width = kind.min_width;
  options.min_height = kind.min_height;
  options.position = kind.place(saved, monitor_list);
  options.resizable = true;
  options.decorations = true;
  options.transparent = false;
  // Built hidden and shown by present_panel once its saved outer size has been fitted to the window
  // manager's frame: shown larger than meant, it could be moved to keep it on the screen.
  options.visible = false;
  options.always_on_top = false;
  options.identity = platform::Identity::Main;
  ASSIGN_OR_RETURN(auto created, app.platform.create_window(options));
  // No icon of its own: the program's default one.
  log_if_error(created->set_icon_rgba(config::kDefaultIconSize, config::kDefaultIconSize, config::default_icon_rgba()),
               "[stats] set the icon of the window");
  fit_saved_size(app, kind.label, saved, kind.default_width, kind.default_height);
  return {};
}

bool present_panel(App& app, const char* label, const char* event, const Json& payload, const char* refresh_script) {
  auto window = app.platform.find_window(label);
  if (!window) return false;
  emit_event(app, event, payload);
  log_if_error(window->show(), "[stats] show the window");
  log_if_error(window->focus(), "[stats] focus the window");
  log_if_error(window->evaluate_script(refresh_script), "[stats] refresh the window");
  return true;
}

}  // namespace tarvik::stats_windows
