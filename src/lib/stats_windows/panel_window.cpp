#include "stats_windows/panel_window.hpp"

#include "configuration/icon_pixels.hpp"
#include "core/web_url.hpp"

namespace tarvik::stats_windows {

Status build_panel_window(App& app, const PanelWindowSpec& spec, const SavedPlace& saved) {
  auto monitors = app.platform.monitors();
  std::vector<platform::Monitor> monitor_list = monitors ? *monitors : std::vector<platform::Monitor>{};
  double scale = expected_scale(monitor_list);

  platform::WindowOptions options;
  options.label = spec.label;
  options.url = std::string(kAppOriginUrl) + "/" + spec.page;
  options.title = spec.title;
  options.width = inner_logical(saved.width, spec.default_width, 0, scale);
  options.height = inner_logical(saved.height, spec.default_height, 0, scale);
  options.min_width = spec.min_width;
  options.min_height = spec.min_height;
  options.position = spec.place(saved, monitor_list);
  options.resizable = true;
  options.decorations = true;
  options.transparent = false;
  options.visible = true;
  options.always_on_top = false;
  options.identity = platform::Identity::Main;
  auto created = app.platform.create_window(options);
  if (!created) return created.take_error();
  // No icon of its own: the program's default one.
  (void)(*created)->set_icon_rgba(config::kDefaultIconSize, config::kDefaultIconSize, config::default_icon_rgba());
  fit_saved_size(app, spec.label, saved, spec.default_width, spec.default_height, scale);
  return {};
}

bool present_panel(App& app, const char* label, const char* event, const Json& payload, const char* refresh_script) {
  auto window = app.platform.find_window(label);
  if (!window) return false;
  emit_event(app, event, payload);
  (void)window->show();
  (void)window->focus();
  (void)window->evaluate_script(refresh_script);
  return true;
}

}  // namespace tarvik::stats_windows
