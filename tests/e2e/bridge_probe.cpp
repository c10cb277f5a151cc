// Test program: opens one window labelled "probe" on an outside page, the way game windows are
// opened (bridge only in the private world, top frame), with a top-frame script and an all-frames
// script of the program, dispatches bridge calls with the real command table, and ends after the
// given number of seconds. A tarvik://app/ address opens the window as the program's own pages are
// opened instead (bridge in the page's world), still with both scripts. With a game id, the window
// is that game's window ("game-<id>") and takes its inner frames' commentary deliveries as a game
// window does. With TARVIK_PROBE_TRANSPARENT set, the window is frameless, transparent and drawn
// without GPU compositing at 0,0, as game windows are.
// Usage: bridge_probe <url> <top-frame-script> <all-frames-script> <seconds> [game id]
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "commentary_bridge/commentary_commands.hpp"
#include "core/app.hpp"
#include "program/command_table.hpp"
#include "core/startup.hpp"
#include "core/front_end.hpp"
#include "platform/gtk/gtk_platform.hpp"

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return 2;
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
  options.label = "probe";
  if (argc == 6) {
    const int64_t game_id = std::atoll(argv[5]);
    options.label = "game-" + std::to_string(game_id);
    options.on_frames_message = [&app, game_id, label = options.label](tarvik::platform::Window&,
                                                                       const std::string& message) {
      tarvik::commentary::take_frames_message(app, game_id, label, message);
    };
  }
  options.url = argv[1];
  options.title = "probe";
  options.width = 640;
  options.height = 480;
  const bool app_page = std::string_view(argv[1]).rfind("tarvik://app/", 0) == 0;
  options.bridge = app_page ? tarvik::platform::BridgeWorld::AppPage : tarvik::platform::BridgeWorld::Private;
  options.context = app_page ? tarvik::platform::WebContextKind::App : tarvik::platform::WebContextKind::GameDirect;
  options.identity = tarvik::platform::Identity::Overlay;
  if (std::getenv("TARVIK_PROBE_TRANSPARENT")) {
    options.transparent = true;
    options.decorations = false;
    options.position = tarvik::platform::Position{0, 0};
    options.gpu_compositing = false;
  }
  options.scripts.push_back({read_file(argv[2]), false, false});
  options.scripts.push_back({read_file(argv[3]), true, true});
  int seconds = std::atoi(argv[4]);

  platform.set_handlers({
      [&](tarvik::platform::BridgeCall call) { tarvik::handle_bridge_call(app, commands, std::move(call)); },
      {},
      [&]() {
        (void)platform.create_window(options);
        g_timeout_add_seconds(
            static_cast<guint>(seconds),
            [](gpointer p) -> gboolean {
              static_cast<tarvik::platform::Platform*>(p)->request_exit(0);
              return G_SOURCE_REMOVE;
            },
            &platform);
      },
  });
  // The declared sign-in window is created too; it simply stays hidden.
  int code = platform.run();
  std::fflush(nullptr);
  _exit(code);
}
