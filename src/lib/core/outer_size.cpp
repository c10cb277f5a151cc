#include "core/outer_size.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include <boost/asio/steady_timer.hpp>

namespace tarvik {
namespace {

constexpr std::chrono::milliseconds kFrameCheckInterval{100};
constexpr int kShownChecks = 20;    // 2 s of being shown: a window manager frames a window at once
constexpr int kHiddenChecks = 600;  // a minute of waiting to be shown (a dashboard shows within 6 s)

double usable_scale(double scale) { return scale > 0 && std::isfinite(scale) ? scale : 1.0; }

bool frame_known(const platform::Size& frame) { return frame.width > 0 || frame.height > 0; }

struct Restore {
  std::string label;
  std::weak_ptr<platform::Window> window;
  SavedOuterSize saved;
  double width = 0;  // the logical client area last given
  double height = 0;
  int shown_checks_left = kShownChecks;
  int hidden_checks_left = kHiddenChecks;
};

// The window's client area is the one it was last given (within a pixel of rounding).
bool has_size(const platform::Window& window, double width, double height) {
  auto inner = window.inner_size();
  if (!inner) return false;
  double scale = usable_scale(window.scale_factor());
  return std::abs(static_cast<double>(inner->width) - width * scale) <= 1.0 &&
         std::abs(static_cast<double>(inner->height) - height * scale) <= 1.0;
}

// The window's frame, or the best guess while it has none.
platform::Size frame_or_guess(platform::Platform& platform, const platform::Window& window, const Restore& restore) {
  platform::Size frame = window.frame_extents();
  if (frame_known(frame)) {
    platform.remember_frame(frame);
    return frame;
  }
  if (restore.saved.frame_hint && frame_known(*restore.saved.frame_hint)) return *restore.saved.frame_hint;
  return platform.remembered_frame().value_or(platform::Size{});
}

void apply(platform::Platform& platform, platform::Window& window, Restore& restore) {
  platform::Size frame = frame_or_guess(platform, window, restore);
  double scale = window.scale_factor();
  restore.width = inner_logical(restore.saved.width, restore.saved.fallback_width, frame.width, scale);
  restore.height = inner_logical(restore.saved.height, restore.saved.fallback_height, frame.height, scale);
  if (has_size(window, restore.width, restore.height)) return;
  log_if_error(window.set_inner_size(restore.width, restore.height), "[window] resize the window");
}

void look_again_later(App& app, std::shared_ptr<Restore> restore) {
  auto timer = std::make_shared<boost::asio::steady_timer>(app.workers.io(), kFrameCheckInterval);
  timer->async_wait([&app, restore, timer](const boost::system::error_code& ec) {
    if (ec) return;
    app.platform.post([&app, restore]() {
      auto window = app.platform.find_window(restore->label);
      if (!window || window != restore->window.lock()) return;          // closed, or built anew
      if (!has_size(*window, restore->width, restore->height)) return;  // resized since
      if (frame_known(window->frame_extents())) {
        apply(app.platform, *window, *restore);
        return;
      }
      int& left = window->is_visible() ? restore->shown_checks_left : restore->hidden_checks_left;
      if (--left > 0) look_again_later(app, restore);
    });
  });
}

}  // namespace

Status set_outer_size(platform::Window& window, platform::Size outer) {
  platform::Size frame = window.frame_extents();
  double scale = usable_scale(window.scale_factor());
  // A size smaller than the frame leaves a client area of one pixel.
  uint32_t width = std::max<uint32_t>(1, outer.width - std::min(outer.width, frame.width));
  uint32_t height = std::max<uint32_t>(1, outer.height - std::min(outer.height, frame.height));
  return window.set_inner_size(width / scale, height / scale);
}

double inner_logical(std::optional<uint32_t> saved_outer, double fallback, uint32_t frame, double scale) {
  if (!saved_outer) return fallback;
  scale = usable_scale(scale);
  double client = static_cast<double>(*saved_outer) - static_cast<double>(frame);
  // A saved size smaller than the frame leaves nothing: the window's minimum size then applies.
  return std::max(0.0, client) / scale;
}

void restore_outer_size(App& app, const std::string& label, const SavedOuterSize& saved) {
  auto window = app.platform.find_window(label);
  if (!window) return;
  auto restore = std::make_shared<Restore>();
  restore->label = label;
  restore->window = window;
  restore->saved = saved;
  apply(app.platform, *window, *restore);
  if (!frame_known(window->frame_extents())) look_again_later(app, restore);
}

}  // namespace tarvik
