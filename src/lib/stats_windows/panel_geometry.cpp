#include "stats_windows/panel_geometry.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <boost/asio/steady_timer.hpp>

#include "core/placement.hpp"

namespace tarvik::stats_windows {
namespace {

// How often, and how long, a new window's frame is waited for.
constexpr int kFrameChecks = 20;
constexpr std::chrono::milliseconds kFrameCheckInterval{100};

struct Fit {
  std::string label;
  SavedPlace saved;
  double fallback_width = 0;
  double fallback_height = 0;
  double width = 0;   // the logical inner size the window was last given
  double height = 0;
  int checks_left = kFrameChecks;
};

bool frame_known(const platform::Size& frame) { return frame.width > 0 || frame.height > 0; }

// Sets the inner size that the saved outer size asks for at the window's scale and frame.
void resize_to_saved(platform::Window& window, Fit& fit, const platform::Size& frame) {
  double scale = window.scale_factor();
  double width = inner_logical(fit.saved.width, fit.fallback_width, frame.width, scale);
  double height = inner_logical(fit.saved.height, fit.fallback_height, frame.height, scale);
  if (width == fit.width && height == fit.height) return;
  (void)window.set_inner_size(width, height);
  fit.width = width;
  fit.height = height;
}

// The window still has the inner size it was given (within a pixel of rounding).
bool untouched(const platform::Window& window, const Fit& fit) {
  auto inner = window.inner_size();
  if (!inner) return false;
  double scale = window.scale_factor();
  return std::abs(static_cast<double>(inner->width) - fit.width * scale) <= 1.0 &&
         std::abs(static_cast<double>(inner->height) - fit.height * scale) <= 1.0;
}

void check_frame_later(App& app, std::shared_ptr<Fit> fit) {
  auto timer = std::make_shared<boost::asio::steady_timer>(app.workers.io(), kFrameCheckInterval);
  timer->async_wait([&app, fit, timer](const boost::system::error_code& ec) {
    if (ec) return;
    app.platform.post([&app, fit]() {
      auto window = app.platform.find_window(fit->label);
      if (!window) return;
      auto frame = window->frame_extents();
      if (!frame_known(frame)) {
        if (--fit->checks_left > 0) check_frame_later(app, fit);
        return;
      }
      if (untouched(*window, *fit)) resize_to_saved(*window, *fit, frame);
    });
  });
}

}  // namespace

double inner_logical(std::optional<uint32_t> saved_outer, double fallback, uint32_t frame, double scale) {
  if (!saved_outer) return fallback;
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
  double client = static_cast<double>(*saved_outer) - static_cast<double>(frame);
  // A saved size smaller than the frame leaves nothing: the window's minimum size then applies.
  return std::max(0.0, client) / scale;
}

std::optional<platform::Position> place_when_both_saved(const SavedPlace& saved,
                                                        const std::vector<platform::Monitor>& monitors) {
  if (!saved.x || !saved.y) return std::nullopt;
  if (!monitor_for_saved_position(monitors, *saved.x, *saved.y)) return std::nullopt;
  return platform::Position{*saved.x, *saved.y};
}

std::optional<platform::Position> place_or_origin(const SavedPlace& saved,
                                                  const std::vector<platform::Monitor>& monitors) {
  platform::Position place{saved.x.value_or(0), saved.y.value_or(0)};
  if (!saved.x && !saved.y) return place;
  if (!monitor_for_saved_position(monitors, place.x, place.y)) return std::nullopt;
  return place;
}

double expected_scale(const std::vector<platform::Monitor>& monitors) {
  if (monitors.empty() || !(monitors.front().scale > 0)) return 1.0;
  return monitors.front().scale;
}

void fit_saved_size(App& app, const std::string& label, const SavedPlace& saved, double fallback_width,
                    double fallback_height, double built_scale) {
  if (!saved.width && !saved.height) return;
  auto window = app.platform.find_window(label);
  if (!window) return;
  auto fit = std::make_shared<Fit>();
  fit->label = label;
  fit->saved = saved;
  fit->fallback_width = fallback_width;
  fit->fallback_height = fallback_height;
  fit->width = inner_logical(saved.width, fallback_width, 0, built_scale);
  fit->height = inner_logical(saved.height, fallback_height, 0, built_scale);
  auto frame = window->frame_extents();
  resize_to_saved(*window, *fit, frame);
  if (!frame_known(frame)) check_frame_later(app, fit);
}

}  // namespace tarvik::stats_windows
