/*
 * Registers the dashboard commands, each of which reads its arguments, stops at a bad one, checks
 * the calling window and only then acts. The check for a report or a zoom builds the window label
 * from the slot sent, so the arguments have to be read before it.
 */
#include "momentum/momentum_commands.hpp"

#include "core/gate.hpp"
#include "momentum/momentum_window.hpp"

namespace tarvik::momentum {

using platform::BridgeCall;

void register_momentum_commands(CommandTable& table) {
  // Only the program's own pages open a dashboard.
  table.add("open_momentum_dashboard", CommandKind::Async, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto match_id = args.int64("matchId");
    auto game_id = args.int64("gameId");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_allowed(call.caller, "open_momentum_dashboard", {"*"}));
    return open_momentum_dashboard(app, match_id, game_id);
  });

  // The widget page of a dashboard reports for its own window only.
  table.add("momentum_processing_complete", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto slot = args.uint32("slotId");
    if (!args.ok()) return args.error();
    // A page that sends slot 3 passes only when it runs in the window labelled "momentum-3", so
    // one dashboard cannot reveal another.
    RETURN_IF_ERROR(ensure_own_window(call.caller, "momentum_processing_complete", momentum_label(slot)));
    reveal_on_report(app, slot);
    return Json(nullptr);
  });

  // Bound to the caller's own window too, since the call both changes the stored zoom of the slot
  // and zooms its window.
  table.add("save_momentum_zoom", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto zoom = args.number("zoom");
    auto slot = args.uint32("slotId");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_own_window(call.caller, "save_momentum_zoom", momentum_label(slot)));
    RETURN_IF_ERROR(save_momentum_zoom(app, zoom, slot));
    return Json(nullptr);
  });
}

}  // namespace tarvik::momentum
