// The overlay settings window: one plain window on the overlay settings page, raised when it is
// already open.
#include "core/app.hpp"
#include "core/gate.hpp"
#include "base/web_url.hpp"
#include "overlay/overlay_commands.hpp"

namespace tarvik::overlay {

void register_overlay_settings_window(CommandTable& table) {
  table.add("open_overlay_settings_window", CommandKind::Async,
            [](App& app, const platform::BridgeCall& call) -> Result<Json> {
              RETURN_IF_ERROR(ensure_allowed(call.caller, "open_overlay_settings_window", {"*"}));
              // The lookup, the creation and the raising form one piece of event-loop work, so a
              // second opening finds the window the first one built and does not build another
              // under the same label.
              return run_on_event_loop(app.platform, [&]() -> Result<Json> {
                const std::string label = "overlay-settings";
                if (!app.platform.find_window(label)) {
                  platform::WindowOptions options;
                  options.label = label;
                  options.url = std::string(kAppOriginUrl) + "/overlay-settings.html";
                  options.title = "Game Windows Settings";
                  options.width = 410;
                  options.height = 900;
                  // A failed creation goes back to the caller as the error; failures to show or
                  // focus are merely logged.
                  RETURN_IF_ERROR(app.platform.create_window(options));
                }
                // Looked up anew, so that a window just built and one that was already open take
                // the same path to being shown and focused.
                if (auto window = app.platform.find_window(label)) {
                  log_if_error(window->show(), "[overlay] show the overlay settings window");
                  log_if_error(window->focus(), "[overlay] focus the overlay settings window");
                }
                return Json(nullptr);
              });
            });
}

// Single entry point of the overlay family, which is why the program's table calls no other
// overlay registration.
void register_overlay_commands(CommandTable& table) {
  register_odds_window_commands(table);
  register_overlay_window_commands(table);
  register_overlay_settings_window(table);
}

}  // namespace tarvik::overlay
