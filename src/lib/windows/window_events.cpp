#include "windows/window_events.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "core/web_process_watch.hpp"
#include "settings/geometry_savers.hpp"
#include "settings/settings_store.hpp"

namespace tarvik {
namespace {

using settings::capture_geometry;

// Digits (with an optional leading sign) of the whole rest of the label, as a number of type T.
template <class T>
std::optional<T> parse_suffix(std::string_view label, std::string_view prefix) {
  if (label.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view digits = label.substr(prefix.size());
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || (std::is_signed_v<T> && digits.front() == '-'))) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // Parse the magnitude unsigned so that the most negative value fits.
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (ec != std::errc()) return std::nullopt;
  if (!negative) {
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(magnitude);
  }
  if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1) return std::nullopt;
  return static_cast<T>(-static_cast<int64_t>(magnitude - 1) - 1);
}

void close_if_open(App& app, const std::string& label) {
  if (auto window = app.platform.find_window(label)) log_if_error(window->close(), "[window] close a companion window");
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The windows whose close saves their place.
bool saves_place_on_close(std::string_view label) {
  return starts_with(label, "game-") || starts_with(label, "odds-") || starts_with(label, "momentum-") ||
         label == "live-stats" || label == "general-stats" || label == "prediction-details";
}

// Closes the windows that keep a place through the close policy, game windows first (each takes
// its companion windows with it), so that each saves its place as its own close would.
void close_windows_that_save(App& app) {
  auto others = app.platform.windows();
  std::stable_partition(others.begin(), others.end(),
                        [](const platform::WindowPtr& w) { return starts_with(w->label(), "game-"); });
  for (auto& other : others) {
    if (!saves_place_on_close(other->label())) continue;
    if (app.platform.find_window(other->label()) == other)
      log_if_error(other->close(), "[window] close a window that saves its place");
  }
}

// The main window's place is saved through the settings merge, the other windows save theirs,
// then the program ends, whether or not anything could be saved.
void close_main(App& app, platform::Window& window) {
  if (auto g = capture_geometry(window)) {
    settings::AppCachePayload update;
    update.main_window = *g;
    log_if_error(settings::save_app_cache(app, std::move(update)), "[window] save the main window's place");
  }
  close_windows_that_save(app);
  exit_app_on_main_thread(app);
}

// The four update fields that remember a statistics or prediction window's place.
struct PanelFields {
  settings::OptI32 settings::AppCachePayload::*x;
  settings::OptI32 settings::AppCachePayload::*y;
  settings::OptU32 settings::AppCachePayload::*width;
  settings::OptU32 settings::AppCachePayload::*height;
};

std::optional<PanelFields> panel_fields(std::string_view label) {
  using P = settings::AppCachePayload;
  if (label == "general-stats")
    return PanelFields{&P::stats_window_x, &P::stats_window_y, &P::stats_window_width, &P::stats_window_height};
  if (label == "live-stats")
    return PanelFields{&P::live_stats_x, &P::live_stats_y, &P::live_stats_width, &P::live_stats_height};
  if (label == "prediction-details")
    return PanelFields{&P::prediction_popup_x, &P::prediction_popup_y, &P::prediction_popup_width,
                       &P::prediction_popup_height};
  return std::nullopt;
}

// The statistics and prediction windows are never closed: their place is saved and they hide, so
// that their opener shows the same window again.
void hide_panel(App& app, platform::Window& window, platform::CloseRequest& request, const PanelFields& fields) {
  if (auto g = capture_geometry(window)) {
    settings::AppCachePayload update;
    update.*fields.x = g->x;
    update.*fields.y = g->y;
    update.*fields.width = g->width;
    update.*fields.height = g->height;
    log_if_error(settings::save_app_cache(app, std::move(update)), "[window] save a statistics window's place");
  }
  request.prevent();
  log_if_error(window.hide(), "[window] hide a statistics window");
}

// A momentum window keeps the zoom stored for its slot: the saver changes only the geometry.
void save_momentum_window(App& app, const platform::Window& window, uint32_t slot) {
  if (auto g = capture_geometry(window))
    log_if_error(settings::save_momentum_geometry(app, slot, g->x, g->y, g->width, g->height, std::nullopt),
                 "[window] save the momentum dashboard's place");
}

std::optional<uint32_t> find_slot(GameSlotState& slots, GameId game_id) {
  auto found = slots.slots.with([&](std::map<GameId, uint32_t>& map) -> std::optional<uint32_t> {
    auto it = map.find(game_id);
    if (it == map.end()) return std::nullopt;
    return it->second;
  });
  return found ? *found : std::nullopt;
}

void close_odds_window(App& app, platform::Window& window, GameId game_id) {
  auto slot = find_slot(app.state.game_slots, game_id);
  auto g = capture_geometry(window);
  if (slot && g)
    log_if_error(settings::save_odds_window_geometry(app, *slot, g->x, g->y, g->width, g->height),
                 "[window] save the odds window's place");
}

// A game window frees its slot, saves its place and takes its companion windows down with it.
void close_game_window(App& app, platform::Window& window, GameId game_id) {
  // First, so that a page that was busy when its window closed frees the pages that share its web
  // process at once.
  web_process_window_closing(app, window.label());
  auto id = std::to_string(game_id);
  auto slot = remove_window_slot(app.state.game_slots, game_id);
  if (slot) {
    if (auto g = capture_geometry(window))
      log_if_error(settings::save_browser_geometry(app, *slot, g->x, g->y, g->width, g->height),
                   "[window] save the game window's place");
  }
  // The commentary window has no place of its own in the settings; the slot's window keys hold
  // the game window's place, so the commentary window closes without writing over it.
  if (auto commentary = app.platform.find_window("commentary-" + id))
    log_if_error(commentary->close(), "[window] close the commentary window");
  if (auto stats = app.platform.find_window("stats-" + id)) {
    if (slot) {
      if (auto position = stats->outer_position())
        log_if_error(settings::save_stats_overlay_position(app, *slot, position->x, position->y),
                     "[window] save the statistics overlay's place");
    }
    log_if_error(stats->close(), "[window] close the statistics overlay");
  }
  close_if_open(app, "odds-" + id);
  if (slot) {
    if (auto momentum = app.platform.find_window("momentum-" + std::to_string(*slot))) {
      save_momentum_window(app, *momentum, *slot);
      log_if_error(momentum->close(), "[window] close the momentum dashboard");
    }
  }
}

}  // namespace

std::optional<uint32_t> label_slot(std::string_view label, std::string_view prefix) {
  return parse_suffix<uint32_t>(label, prefix);
}

std::optional<int64_t> label_game_id(std::string_view label, std::string_view prefix) {
  return parse_suffix<int64_t>(label, prefix);
}

std::optional<uint32_t> remove_window_slot(GameSlotState& slots, GameId game_id) {
  auto removed = slots.slots.with([&](std::map<GameId, uint32_t>& map) -> std::optional<uint32_t> {
    auto it = map.find(game_id);
    if (it == map.end()) return std::nullopt;
    uint32_t slot = it->second;
    map.erase(it);
    return slot;
  });
  return removed ? *removed : std::nullopt;
}

void handle_close_request(App& app, platform::Window& window, platform::CloseRequest& request) {
  const std::string label = window.label();
  if (label == "login") {
    // Closing the sign-in window ends the program unless the main window has replaced it.
    if (!app.platform.find_window("main")) exit_app_on_main_thread(app);
    return;
  }
  if (label == "main") return close_main(app, window);
  if (auto fields = panel_fields(label)) return hide_panel(app, window, request, *fields);
  if (auto slot = label_slot(label, "momentum-")) return save_momentum_window(app, window, *slot);
  if (auto game = label_game_id(label, "odds-")) return close_odds_window(app, window, *game);
  if (auto game = label_game_id(label, "commentary-")) return close_if_open(app, "odds-" + std::to_string(*game));
  if (auto game = label_game_id(label, "game-")) return close_game_window(app, window, *game);
  // Any other label closes without further ado.
}

}  // namespace tarvik
