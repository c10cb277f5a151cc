#pragma once
// The two framed panel windows of a game's statistics and prediction: how one is built from the
// saved place, and how an existing one is handed new data and brought forward.
#include <optional>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "stats_windows/panel_geometry.hpp"

namespace tarvik::stats_windows {

struct PanelWindowKind {
  const char* label;
  const char* page;  // below the app origin
  const char* title;
  double default_width;  // logical inner size when nothing is saved
  double default_height;
  double min_width;
  double min_height;
  // Where the window opens for a saved place: none lets the window system place it.
  std::optional<platform::Position> (*place)(const SavedPlace&, const std::vector<platform::Monitor>&);
};

// Builds the window (framed, resizable, hidden until present_panel shows it) on the event-loop thread;
// answers the build's error.
Status build_panel_window(App& app, const PanelWindowKind& kind, const SavedPlace& saved);

// When the window exists: every window is told `event` with `payload`, and the window is shown,
// focused and asked to refresh itself with `refresh_script`; a failure of these is a diagnostic
// line.
// Answers whether the window exists. Runs on the event-loop thread.
bool present_panel(App& app, const char* label, const char* event, const Json& payload, const char* refresh_script);

}  // namespace tarvik::stats_windows
