#pragma once
// Window sizes given as outer sizes (physical pixels, the window manager's frame included) on
// windows whose size is set as their client area.
//
// On X11 a window manager frames a window only once the window is shown and mapped, and drops the
// frame when the window is hidden. The platform asks it for the frame of a new window before the
// window shows, but a window manager may not answer (or not in time), and a window hidden by its
// close policy may report no frame: a saved outer size applied to such a window as it stands would
// become its client area, and the window would grow by the frame on every restore.
// `restore_outer_size` therefore looks at the frame again once the window has one, and takes it off
// then.
#include <cstdint>
#include <optional>
#include <string>

#include "core/app.hpp"
#include "platform/platform.hpp"

namespace tarvik {

// Sets the client area to `outer` less the frame as the window reports it now, in the window's
// logical units: for a window that is shown and framed, such as one the user is resizing.
Status set_outer_size(platform::Window& window, platform::Size outer);

// The logical inner length for a saved outer length (physical pixels): the frame's share taken
// off, then divided by the scale factor; `fallback` (already logical) when nothing is saved.
double inner_logical(std::optional<uint32_t> saved_outer, double fallback, uint32_t frame, double scale);

// A saved outer size; a length not saved takes the logical inner fallback. `frame_hint`: the frame
// that a window like this one had (the window it replaces), for a window that has none yet.
struct SavedOuterSize {
  std::optional<uint32_t> width;
  std::optional<uint32_t> height;
  double fallback_width = 0;
  double fallback_height = 0;
  std::optional<platform::Size> frame_hint;
};

// Restores a saved outer size on window `label`, shown or not. Its client area is set at once from
// its scale and its frame: the one it reports, else the hint, else the last frame a restored window
// was seen with (the same window manager frames every such window alike), else none. While the
// window reports no frame it is looked at again (every 100 ms, for up to 2 s of being shown, and up
// to a minute while it stays hidden) and, once its frame is known, the client area is corrected if
// the guess was wrong, unless the window was resized in the meantime (by the user or by a later
// restore) or replaced. A good guess matters: a window manager keeps a window that is too large for
// its place on the screen, and a window shown at a size larger than meant may be moved. A window
// that never gets a frame (no window manager, or none drawn for it) keeps the first size. Runs on
// the event-loop thread.
void restore_outer_size(App& app, const std::string& label, const SavedOuterSize& saved);

}  // namespace tarvik
