// Test program: opens a window labelled "main" (title "Main probe") at a physical position with a
// logical size, wired to the real close policy and settings store, and runs until the policy ends
// it. Usage: close_policy_probe <x> <y> <width> <height>
#include <cstdlib>

#include "core/app.hpp"
#include "program/command_table.hpp"
#include "core/startup.hpp"
#include "windows/window_events.hpp"
#include "core/front_end.hpp"
#include "platform/gtk/gtk_platform.hpp"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  static tarvik::SharedState state;
  auto context = tarvik::build_context_on_big_stack();
  if (!context) return tarvik::kExitFatal;
  static tarvik::Workers workers(2);
  int gtk_argc = 1;
  tarvik::platform::gtk::GtkPlatform platform(tarvik::front_end_of(*context), &gtk_argc, &argv);
  tarvik::App app{platform, *context, state, workers};
  static tarvik::ProgramServices services(workers);
  const auto commands = tarvik::build_command_table(services);

  tarvik::platform::WindowOptions options;
  options.label = "main";
  options.url = "tarvik://app/index.html";
  options.title = "Main probe";
  options.position = tarvik::platform::Position{std::atoi(argv[1]), std::atoi(argv[2])};
  options.width = std::atof(argv[3]);
  options.height = std::atof(argv[4]);

  platform.set_handlers({
      [&](tarvik::platform::BridgeCall call) { tarvik::handle_bridge_call(app, commands, std::move(call)); },
      [&](tarvik::platform::Window& window, tarvik::platform::CloseRequest& request) {
        tarvik::handle_close_request(app, window, request);
      },
      [&]() { (void)platform.create_window(options); },
  });
  // The declared sign-in window is created too and stays hidden.
  int code = platform.run();
  std::fflush(nullptr);
  _exit(code);
}
