/*
 * Registers the match-data commands by name, each as a lambda that answers a bridge call with JSON
 * or an error. Arguments, where a command has them, are read and checked first, then the caller,
 * and only then is state read or a window function called. Opening and navigating are left to the
 * functions called here; the lookup of a game's id is done in place.
 */
#include "match_data/match_data_commands.hpp"

#include "core/gate.hpp"
#include "match_data/match_data_window.hpp"
#include "match_data/stats_widget_navigation.hpp"
#include "match_data/match_data_state.hpp"

namespace tarvik::match_data {
namespace {

using platform::BridgeCall;

// Every command of the match-data window serves the program's own pages only.
Status app_pages_only(const BridgeCall& call) { return ensure_allowed(call.caller, call.name, {"*"}); }

// JSON null stands for a missing number, so the page can tell it from 0.
Json optional_number(const std::optional<int64_t>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

void register_match_data_commands(CommandTable& table) {
  table.add("open_general_statistics_window", CommandKind::Async, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto match_id = args.int64("matchId");
    // A failed read shows in args and not in the value itself, so match_id may be used only after
    // this check.
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(app_pages_only(call));
    return open_general_statistics_window(app, match_id);
  });

  table.add("get_stats_match_id", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    RETURN_IF_ERROR(app_pages_only(call));
    return optional_number(stored_match_id(app));
  });

  table.add("navigate_stats_to_launcher", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    RETURN_IF_ERROR(app_pages_only(call));
    RETURN_IF_ERROR(navigate_stats_to_launcher(app));
    return Json(nullptr);
  });

  table.add("get_game_pi_id", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto game_id = args.int64("gameId");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(app_pages_only(call));
    // The result has two layers: the outer tells whether the locked access worked, the inner
    // whether the game has an id. The number is copied out, so nothing refers to the map after the
    // lock is released.
    auto pi_id =
        app.state.get<GamePiIdStore>().match_ids.with([&](std::map<GameId, int64_t>& ids) -> std::optional<int64_t> {
          auto it = ids.find(game_id);
          if (it == ids.end()) return std::nullopt;
          return it->second;
        });
    // A failed access and an unknown game both answer null, not an error.
    return optional_number(pi_id ? *pi_id : std::nullopt);
  });

  table.add("navigate_stats_widget", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto match_id = args.int64("matchId");
    auto widget = args.text("widget");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(app_pages_only(call));
    RETURN_IF_ERROR(navigate_stats_widget(app, match_id, widget));
    return Json(nullptr);
  });
}

}  // namespace tarvik::match_data
