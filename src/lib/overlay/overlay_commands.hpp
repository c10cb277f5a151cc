#pragma once
// The overlay window family's commands: the detached odds window, the commands that act on a
// game's commentary and statistics overlay windows by label, and the overlay settings window.
#include <string>

#include "core/dispatcher.hpp"

namespace tarvik::overlay {

void register_overlay_commands(CommandTable& table);

void register_odds_window_commands(CommandTable& table);
void register_overlay_window_commands(CommandTable& table);
void register_overlay_settings_window(CommandTable& table);

// Makes a window repaint itself: its outer size one pixel taller, back again, and its place set
// anew. Nothing happens when the window is missing or its size or place cannot be read. Runs on
// the event-loop thread.
void force_window_redraw(platform::Platform& platform, const std::string& label);

}  // namespace tarvik::overlay
