#include "core/window_events.hpp"

namespace tarvik {

void handle_close_request(App& app, platform::Window& window, platform::CloseRequest&) {
  const std::string& label = window.label();
  if (label == "login") {
    // Closing the sign-in window ends the program unless the main window has replaced it.
    if (!app.platform.find_window("main")) exit_app_on_main_thread(app);
    return;
  }
  if (label == "main") {
    exit_app_on_main_thread(app);
    return;
  }
}

}  // namespace tarvik
