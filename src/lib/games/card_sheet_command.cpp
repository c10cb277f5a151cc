#include "games/card_sheet_command.hpp"

#include <iterator>

#include "base/diagnostics.hpp"
#include "core/gate.hpp"

namespace tarvik::games {

void register_card_sheet_command(CommandTable& table) {
  // A game window's card sets one of its sheets; the bridge of a game window lives in the program's
  // private script world, which the bookmaker's page never reaches, and the command acts only on the
  // caller's own window.
  table.add("iso_set_card_sheet", CommandKind::Sync, [](App& app, const platform::BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto name = args.text("name");
    auto text = args.text("text");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_game_window(call.caller, "iso_set_card_sheet"));
    std::size_t slot = std::size(kCardSheetNames);
    for (std::size_t i = 0; i < std::size(kCardSheetNames); ++i)
      if (name == kCardSheetNames[i]) slot = i;
    if (slot == std::size(kCardSheetNames)) return make_error("No card style sheet named '" + name + "'.");
    if (text.size() > kCardSheetMaxBytes) return make_error("The card style sheet '" + name + "' is too long.");
    if (auto window = app.platform.find_window(call.caller.label))
      log_if_error(window->set_user_style_sheet(slot, text), "[games] set a card style sheet");
    return Json(nullptr);
  });
}

}  // namespace tarvik::games
