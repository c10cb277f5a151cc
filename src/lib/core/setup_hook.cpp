/*
 * Prepares the sign-in window step by step: icon and identity, then position, and show last, so
 * that it is placed before it appears. A failed icon or move is logged and the next step still
 * runs; without a sign-in window the work ends early.
 */
#include "core/setup_hook.hpp"

#include "configuration/icon_pixels.hpp"
#include "core/placement.hpp"
#include "core/script_loader.hpp"
#include "core/window_identity.hpp"

namespace tarvik {

void setup_login_window(App& app, const SavedPositionReader& saved_login_position) {
  auto& platform = app.platform;
  // Comes before the window lookup, so the loader is set up even when there is no sign-in window.
  script_loader().init(platform.resource_dir());

  auto login = platform.find_window("login");
  if (!login) return;

  log_if_error(login->set_icon_rgba(config::kLoginIconSize, config::kLoginIconSize, config::login_icon_rgba()),
               "[startup] set the icon of the sign-in window");
  apply_window_identity(platform, *login, platform::Identity::Main);

  std::optional<platform::Position> saved = saved_login_position ? saved_login_position() : std::nullopt;
  auto monitors = platform.monitors();
  // An unreadable monitor list counts as empty: no saved position fits it, and the window is
  // centred instead.
  std::vector<platform::Monitor> monitor_list = monitors ? *monitors : std::vector<platform::Monitor>{};

  bool placed = false;
  if (saved && monitor_for_saved_position(monitor_list, saved->x, saved->y)) {
    log_if_error(login->set_outer_position(*saved), "[startup] move the sign-in window");
    placed = true;
  }
  if (!placed) {
    // A cursor over no monitor leaves the window where it is: nothing is wrong then.
    if (auto size = login->outer_size())
      (void)place_on_cursor_monitor(platform, "login", static_cast<int32_t>(size->width),
                                    static_cast<int32_t>(size->height));
  }
  log_if_error(login->show(), "[startup] show the sign-in window");
}

}  // namespace tarvik
