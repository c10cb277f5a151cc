#include "games/game_commands.hpp"

#include "core/gate.hpp"
#include "games/game_stores.hpp"
#include "settings/geometry_savers.hpp"
#include "games/game_state.hpp"

namespace tarvik::games {
namespace {

using platform::BridgeCall;
using platform::Window;

// The shape of iso_start_drag, iso_minimize_window and iso_close_window: the sign-in and main
// windows are acted on only from those two windows at the app origin; any other window only from
// the app origin or from that window itself. A missing window is not an error.
CommandFn window_by_label(const char* name, Status (Window::*operation)()) {
  return [name = std::string(name), operation](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto label = args.text("label");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_window_target(call.caller, name, label));
    if (auto window = app.platform.find_window(label))
      log_if_error(((*window).*operation)(), "[games] run a window command");
    return Json(nullptr);
  };
}

bool is_overlay_label(const std::string& label) {
  for (const char* prefix : {"game-", "commentary-", "stats-"})
    if (label.rfind(prefix, 0) == 0) return true;
  return false;
}

// The windows one always-on-top switch reaches: every game window and overlay for a caller at the
// app origin; for a game window's own page only that game's windows.
Result<std::function<bool(const std::string&)>> on_top_scope(const BridgeCall& call) {
  if (caller_at_app_origin(call.caller))
    return std::function<bool(const std::string&)>([](const std::string& label) { return is_overlay_label(label); });
  const std::string& caller = call.caller.label;
  if (caller.rfind("game-", 0) != 0) {
    // Any other window outside the app origin has no game windows of its own.
    RETURN_IF_ERROR(ensure_own_window(call.caller, "set_overlay_always_on_top", "game-"));
  }
  std::string id = caller.substr(std::string_view("game-").size());
  return std::function<bool(const std::string&)>([id](const std::string& label) {
    return label == "game-" + id || label == "commentary-" + id || label == "stats-" + id;
  });
}

// Closes a game's window with its commentary and statistics overlays, saving the statistics
// overlay's position under the game's slot first; the game window's own close request frees the
// slot and saves its geometry. The commentary window saves nothing: the slot's window keys hold the
// game window's own place.
Result<Json> close_game_window(App& app, int64_t game_id) {
  const std::string id = std::to_string(game_id);
  auto slot = find_game_slot(app.state.game_slots, game_id);
  if (auto commentary = app.platform.find_window("commentary-" + id))
    log_if_error(commentary->close(), "[games] close the commentary window");
  if (auto stats = app.platform.find_window("stats-" + id)) {
    if (auto position = stats->outer_position(); position && slot)
      log_if_error(settings::save_stats_overlay_position(app, *slot, position->x, position->y),
                   "[games] save the statistics overlay's place");
    log_if_error(stats->close(), "[games] close the statistics overlay");
  }
  auto game = app.platform.find_window("game-" + id);
  if (!game) return Json(nullptr);
  RETURN_IF_ERROR(game->close());
  return Json(nullptr);
}

}  // namespace

void register_game_commands(CommandTable& table) {
  table.add("close_game_window", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto game_id = args.int64("gameId");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_own_game(call.caller, "close_game_window", game_id));
    return close_game_window(app, game_id);
  });

  table.add("set_game_odds", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto game_id = args.int64("gameId");
    auto odds = args.value("odds");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_allowed(call.caller, "set_game_odds", {"main"}));
    RETURN_IF_ERROR(app.state.get<GameOddsStore>().values.with([&](auto& map) { map[game_id] = std::move(odds); }));
    return Json(nullptr);
  });

  table.add("get_game_odds", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto game_id = args.int64("gameId");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_own_game(call.caller, "get_game_odds", game_id));
    return lookup_json_by_game(app.state.get<GameOddsStore>(), game_id);
  });

  table.add("iso_start_drag", CommandKind::Sync, window_by_label("iso_start_drag", &Window::start_drag));
  table.add("iso_minimize_window", CommandKind::Sync, window_by_label("iso_minimize_window", &Window::minimize));
  table.add("iso_close_window", CommandKind::Sync, window_by_label("iso_close_window", &Window::close));

  table.add("set_overlay_always_on_top", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    bool on_top = args.boolean("alwaysOnTop");
    if (!args.ok()) return args.error();
    ASSIGN_OR_RETURN(auto reaches, on_top_scope(call));
    for (auto& window : app.platform.windows())
      if (reaches(window->label()))
        log_if_error(window->set_always_on_top(on_top), "[games] keep an overlay window on top");
    return Json(nullptr);
  });
}

}  // namespace tarvik::games
