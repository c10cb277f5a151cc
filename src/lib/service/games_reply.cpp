/*
 * Chooses by status between the row list and an error text: a failed reply is searched by
 * `error_member_text`, a successful one passes through `read_games_list` and is written row by
 * row.
 */
#include "service/games_reply.hpp"

#include "core/json_pull.hpp"
#include "service/game_record.hpp"

namespace tarvik::service {

std::optional<std::string> error_member_text(std::string_view body) {
  JsonPull in(body);
  if (in.peek_kind() != JsonKind::Object || !in.begin_object()) return std::nullopt;
  std::optional<std::string> error;
  for (bool first = true;; first = false) {
    auto key = in.next_key(first);
    if (!key) return std::nullopt;
    if (!*key) break;
    if (**key != "error") {
      if (!in.skip_value()) return std::nullopt;
    } else if (in.peek_kind() == JsonKind::String) {
      auto text = in.read_string();
      if (!text) return std::nullopt;
      error = std::move(*text);  // a repeated member replaces the earlier one
    } else {
      if (!in.skip_value()) return std::nullopt;
      // A later member that is not text cancels an earlier one: {"error":"a","error":5} gives
      // nothing.
      error.reset();
    }
  }
  // A body with text after the object gives nothing, even when an error was found.
  if (!in.finish()) return std::nullopt;
  return error;
}

Result<nlohmann::json> interpret_games_reply(long status, std::string_view body) {
  if (status < 200 || status > 299) return make_error(error_member_text(body).value_or("Failed to fetch games"));
  ASSIGN_OR_RETURN(auto games, read_games_list(body));
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& game : games) rows.push_back(game_to_json(game));
  // Counts the rows of this reply, not those the service holds.
  size_t total = games.size();
  return nlohmann::json{{"games", std::move(rows)}, {"total", total}, {"limit", kGamesLimit}, {"offset", 0u}};
}

}  // namespace tarvik::service
