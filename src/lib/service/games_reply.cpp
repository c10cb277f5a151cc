#include "service/games_reply.hpp"

#include "service/game_record.hpp"
#include "service/json_pull.hpp"

namespace tarvik::service {

std::optional<std::string> error_member_text(std::string_view body) {
  try {
    JsonPull in(body);
    if (in.peek() != JsonKind::Object) return std::nullopt;
    std::optional<std::string> error;
    in.begin_object();
    for (bool first = true;; first = false) {
      auto key = in.next_key(first);
      if (!key) break;
      if (*key != "error") {
        in.skip_value();
      } else if (in.peek() == JsonKind::String) {
        error = in.read_string();  // a repeated member replaces the earlier one
      } else {
        in.skip_value();
        error.reset();
      }
    }
    in.finish();
    return error;
  } catch (const JsonFault&) {
    return std::nullopt;
  }
}

Result<nlohmann::json> interpret_games_reply(long status, std::string_view body) {
  if (status < 200 || status > 299) return make_error(error_member_text(body).value_or("Failed to fetch games"));
  auto games = read_games_list(body);
  if (!games) return games.take_error();
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& game : *games) rows.push_back(game_to_json(game));
  size_t total = games->size();
  return nlohmann::json{{"games", std::move(rows)}, {"total", total}, {"limit", kGamesLimit}, {"offset", 0u}};
}

}  // namespace tarvik::service
