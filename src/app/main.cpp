// The process entry: builds the application context, creates the shared state and the worker pool,
// wires the dispatcher, the window-event handler and the setup hook to the GTK platform, and runs
// the event loop until the close policy or an install ends the program.
#include <unistd.h>

#include <cstdio>

#include "core/app.hpp"
#include "base/diagnostics.hpp"
#include "program/command_table.hpp"
#include "program/program_state.hpp"
#include "core/setup_hook.hpp"
#include "core/startup.hpp"
#include "windows/window_events.hpp"
#include "main_window/main_window_commands.hpp"
#include "core/front_end.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "settings/geometry_savers.hpp"
#include "settings/settings_store.hpp"

namespace {

int run(int argc, char** argv) {
  tarvik::set_allocation_policy();
  // The shared state objects exist before anything else can see them.
  static tarvik::SharedState state;
  tarvik::make_subsystem_state(state);

  auto context = tarvik::build_context_on_big_stack();
  if (!context) return tarvik::kExitFatal;

  static tarvik::Workers workers(4);
  tarvik::platform::gtk::GtkPlatform platform(tarvik::front_end_of(*context), &argc, &argv);
  tarvik::App app{platform, *context, state, workers};
  static tarvik::ProgramServices services(workers);
  const tarvik::CommandTable commands = tarvik::build_command_table(services);

  platform.set_handlers({
      [&](tarvik::platform::BridgeCall call) { tarvik::handle_bridge_call(app, commands, std::move(call)); },
      [&](tarvik::platform::Window& window, tarvik::platform::CloseRequest& request) {
        tarvik::handle_close_request(app, window, request);
      },
      [&]() { tarvik::setup_login_window(app, [&] { return tarvik::settings::read_saved_login_position(app); }); },
      [&](tarvik::platform::Window& window, double zoom) {
        tarvik::main_window::keep_zoom_from_keys(app, window, zoom);
      },
  });

  int code = platform.run();
  // A password handed to the keyring just before the close is still stored, if the keyring answers
  // soon; a keyring that waits for the user does not hold the end up for long. Past the limit
  // nothing is left to do but end.
  (void)tarvik::settings::settle_password_stores(std::chrono::seconds(2));
  if (code < 0) {
    tarvik::diag::line(std::string("[startup] the application failed to run: ") +
                       platform.start_error().value_or("the declared window could not be created"));
    return tarvik::kExitFatal;
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  int code = run(argc, argv);
  std::fflush(nullptr);
  // Worker tasks may still wait on the event loop that has ended; the process ends here.
  _exit(code);
}
