#include "app/run_program.hpp"

#include "base/diagnostics.hpp"
#include "core/front_end.hpp"
#include "core/setup_hook.hpp"
#include "core/startup.hpp"
#include "main_window/main_window_commands.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "program/program_state.hpp"
#include "settings/geometry_savers.hpp"
#include "settings/settings_store.hpp"
#include "windows/window_events.hpp"

namespace tarvik {

int run_program(int argc, char** argv, const ProgramAdditions& additions) {
  set_allocation_policy();
  // The shared state objects exist before anything else can see them.
  static SharedState state;
  make_subsystem_state(state);

  auto context = build_context_on_big_stack();
  if (!context) return kExitFatal;

  static Workers workers(4);
  platform::gtk::GtkPlatform platform(front_end_of(*context), &argc, &argv);
  App app{platform, *context, state, workers};
  static ProgramServices services(workers);
  const CommandTable commands = build_command_table(services);

  platform.set_handlers({
      [&](platform::BridgeCall call) { handle_bridge_call(app, commands, std::move(call)); },
      [&](platform::Window& window, platform::CloseRequest& request) { handle_close_request(app, window, request); },
      [&]() {
        setup_login_window(app, [&] { return settings::read_saved_login_position(app); });
        if (additions.on_ready) additions.on_ready(app, commands);
      },
      [&](platform::Window& window, double zoom) { main_window::keep_zoom_from_keys(app, window, zoom); },
  });

  int code = platform.run();
  // A password handed to the keyring just before the close is still stored, if the keyring answers
  // soon; a keyring that waits for the user does not hold the end up for long. Past the limit
  // nothing is left to do but end.
  (void)settings::settle_password_stores(std::chrono::seconds(2));
  if (code < 0) {
    diag::line(std::string("[startup] the application failed to run: ") +
               platform.start_error().value_or("the declared window could not be created"));
    return kExitFatal;
  }
  return code;
}

}  // namespace tarvik
