#include "stats_windows/outside_caller.hpp"

#include <string>

#include "core/gate.hpp"
#include "core/window_events.hpp"

namespace tarvik::stats_windows {

Status admit_for_game(const platform::Caller& caller, std::string_view guard_name, const Json& claimed_game) {
  if (caller_at_app_origin(caller)) return {};
  auto own_game = label_game_id(caller.label, "game-");
  // Any other outside window is refused; a game window only for the game it names itself.
  std::string own_label;
  if (own_game)
    own_label = "game-" + (claimed_game.is_number_integer() ? claimed_game.dump() : std::to_string(*own_game));
  return ensure_own_window(caller, guard_name, own_label);
}

Json claimed_game_of(const Json& payload) {
  if (!payload.is_object()) return nullptr;
  auto it = payload.find("gameId");
  if (it == payload.end() || !it->is_number_integer()) return nullptr;
  return *it;
}

}  // namespace tarvik::stats_windows
