#pragma once
// The main window: `open_main_window` keeps the session, opens the games panel where it was last
// left and replaces the sign-in window; `save_main_zoom` keeps and applies the panel's zoom.
#include "core/dispatcher.hpp"

namespace tarvik::main_window {

inline constexpr double kMinZoom = 0.2;
inline constexpr double kMaxZoom = 10.0;
// Tells the main window's page the zoom its keys set: {"zoom": number}.
inline constexpr const char* kMainZoomChangedEvent = "main-zoom-changed";

struct MainWindowPlacement {
  double width = 1200;
  double height = 800;
  std::optional<platform::Position> position;
};

// The saved geometry's size (each dimension on its own: at least 600 × 400, else the default) and
// its position when it still lies on one of the monitors.
MainWindowPlacement plan_main_window(const std::optional<platform::Position>& saved_position,
                                     std::optional<platform::Size> saved_size,
                                     const std::vector<platform::Monitor>& monitors);

double clamp_main_zoom(double zoom);

// Keeps the zoom that the main window's zoom keys set (clamped), so that it survives restarts, and
// tells the main window's page, whose Ctrl+wheel steps go on from it; other windows' zoom keys are
// not kept here.
void keep_zoom_from_keys(App& app, platform::Window& window, double zoom);

void register_main_window_commands(CommandTable& table);

}  // namespace tarvik::main_window
