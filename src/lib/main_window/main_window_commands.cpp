#include "main_window/main_window_commands.hpp"

#include <algorithm>

#include "configuration/icon_pixels.hpp"
#include "core/gate.hpp"
#include "core/placement.hpp"
#include "base/web_url.hpp"
#include "core/window_identity.hpp"
#include "settings/geometry_savers.hpp"
#include "settings/settings_store.hpp"

namespace tarvik::main_window {

MainWindowPlacement plan_main_window(const std::optional<platform::Position>& saved_position,
                                     std::optional<platform::Size> saved_size,
                                     const std::vector<platform::Monitor>& monitors) {
  MainWindowPlacement plan;
  if (!saved_size || !saved_position) return plan;
  if (saved_size->width >= 600) plan.width = saved_size->width;
  if (saved_size->height >= 400) plan.height = saved_size->height;
  if (monitor_for_saved_position(monitors, saved_position->x, saved_position->y)) plan.position = saved_position;
  return plan;
}

double clamp_main_zoom(double zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

namespace {

using platform::BridgeCall;

Status keep_session(AppState& session, const std::string& session_id, const std::string& username) {
  // The one place that holds two session locks at once: always the session id first.
  ASSIGN_OR_RETURN(auto kept, session.session_id.with([&](std::optional<std::string>& id) -> Status {
    RETURN_IF_ERROR(session.username.with([&](std::optional<std::string>& name) {
      id = session_id;
      name = username;
    }));
    return {};
  }));
  return kept;
}

Result<Json> open_main_window(App& app, const BridgeCall& call, const std::string& session_id,
                              const std::string& username) {
  RETURN_IF_ERROR(ensure_allowed(call.caller, "open_main_window", {"login"}));
  RETURN_IF_ERROR(keep_session(app.state.app_state, session_id, username));

  auto settings = settings::load_app_cache_or_default(app);
  std::optional<platform::Position> saved_position;
  std::optional<platform::Size> saved_size;
  if (settings.main_window) {
    saved_position = platform::Position{settings.main_window->x, settings.main_window->y};
    saved_size = platform::Size{settings.main_window->width, settings.main_window->height};
  }

  return run_on_event_loop(app.platform, [&]() -> Result<Json> {
    auto monitors = app.platform.monitors();
    auto plan = plan_main_window(saved_position, saved_size, monitors ? *monitors : std::vector<platform::Monitor>{});
    platform::WindowOptions options;
    options.label = "main";
    options.url = std::string(kAppOriginUrl) + "/main.html";
    options.title = "Tarvik Skelmar";
    options.width = plan.width;
    options.height = plan.height;
    options.resizable = true;
    options.decorations = false;
    options.visible = true;
    options.identity = platform::Identity::Main;
    if (plan.position) {
      // The saved values are physical pixels; the window takes them at the monitor's scale.
      options.position = plan.position;
    }
    // A hand-edited file may hold any number; the webview gets one within the zoom range.
    if (settings.main_zoom) options.zoom = clamp_main_zoom(*settings.main_zoom);
    options.zoom_keys = true;
    options.drop_navigation = false;
    RETURN_IF_ERROR(app.platform.create_window(options));

    if (auto main = app.platform.find_window("main")) {
      log_if_error(main->set_icon_rgba(config::kLoginIconSize, config::kLoginIconSize, config::login_icon_rgba()),
                   "[window] set the icon of the main window");
      apply_window_identity(app.platform, *main, platform::Identity::Main);
      if (!plan.position) {
        // A cursor over no monitor leaves the window where it is: nothing is wrong then.
        if (auto size = main->outer_size())
          (void)place_on_cursor_monitor(app.platform, "main", static_cast<int32_t>(size->width),
                                        static_cast<int32_t>(size->height));
      }
    }

    auto login = app.platform.find_window("login");
    if (!login) return Json(nullptr);
    if (auto geometry = settings::capture_geometry(*login))
      log_if_error(settings::save_login_window_geometry(app, *geometry), "[window] save the sign-in window's place");
    RETURN_IF_ERROR(login->close());
    return Json(nullptr);
  });
}

Result<Json> save_main_zoom(App& app, double zoom) {
  double clamped = clamp_main_zoom(zoom);
  RETURN_IF_ERROR(settings::update_settings(app, [&](settings::AppCache& record) { record.main_zoom = clamped; }));
  if (auto main = app.platform.find_window("main"))
    log_if_error(main->set_zoom(clamped), "[window] zoom the main window");
  return Json(nullptr);
}

}  // namespace

void keep_zoom_from_keys(App& app, platform::Window& window, double zoom) {
  if (window.label() != "main") return;
  double clamped = clamp_main_zoom(zoom);
  // The panel's Ctrl+wheel steps go on from the zoom the keys set, not from the page's last own value.
  // The page is told at once, from this key handler, before the save: a wheel step that follows the
  // keys reaches its web process after the news, never before it (a posted delivery could wait behind
  // the wheel event on a busy loop).
  emit_event_now(app.platform, kMainZoomChangedEvent, Json{{"zoom", clamped}}, std::string("main"));
  log_if_error(settings::update_settings(app, [&](settings::AppCache& record) { record.main_zoom = clamped; }),
               "[window] save the main window's zoom");
}

void register_main_window_commands(CommandTable& table) {
  table.add("open_main_window", CommandKind::Async, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto session_id = args.text("sessionId");
    auto username = args.text("username");
    if (!args.ok()) return args.error();
    return open_main_window(app, call, session_id, username);
  });
  table.add("save_main_zoom", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    double zoom = args.number("zoom");
    if (!args.ok()) return args.error();
    return save_main_zoom(app, zoom);
  });
}

}  // namespace tarvik::main_window
