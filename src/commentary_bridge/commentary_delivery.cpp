/*
 * Writes a delivery's JSON out as one shared text, swaps it for the stored copy when the game
 * already has the same text, and posts it under an event name built from the same game id; without
 * an id the store is skipped.
 */
#include "commentary_bridge/commentary_delivery.hpp"

#include <cstdint>
#include <limits>

namespace tarvik::commentary {

std::optional<GameId> delivery_game_id(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find("gameId");
  if (it == value.end()) return std::nullopt;
  // Unsigned values also pass is_number_integer(), so they are tested first: 9223372036854775808
  // would otherwise reach get<int64_t>() and come out as a negative id.
  if (it->is_number_unsigned()) {
    const auto id = it->get<uint64_t>();
    if (id > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<GameId>(id);
  }
  if (it->is_number_integer()) return it->get<int64_t>();
  return std::nullopt;
}

std::string commentary_event_name(std::optional<GameId> game_id) {
  if (!game_id) return "commentary-items";
  return "commentary-items-" + std::to_string(*game_id);
}

Delivery store_commentary(CommentaryStore& store, GameId game_id, Delivery delivery) {
  (void)store.values.with([&](auto& values) {
    // A game's first delivery creates an empty pointer here, so `kept` is tested before its text
    // is read.
    Delivery& kept = values[game_id];
    if (kept && kept->text() == delivery->text())
      delivery = kept;
    else
      kept = delivery;
  });
  return delivery;
}

void announce_commentary(App& app, std::optional<GameId> game_id, Delivery delivery) {
  emit_event_text(app, commentary_event_name(game_id), std::move(delivery));
}

void deliver_commentary(App& app, const Json& value) {
  const auto game_id = delivery_game_id(value);
  auto delivery = std::make_shared<const JsonText>(value);
  if (game_id) delivery = store_commentary(app.state.commentary, *game_id, std::move(delivery));
  announce_commentary(app, game_id, std::move(delivery));
}

}  // namespace tarvik::commentary
