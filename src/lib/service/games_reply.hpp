#pragma once
// How the `fetch_games` command turns the service's games-list reply into its answer.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace tarvik::service {

// The list is always asked for whole: one page of up to 1000 rows from the start.
inline constexpr const char* kGamesPath = "/api/all-games?limit=1000&offset=0";
inline constexpr unsigned kGamesLimit = 1000;

// A 2xx reply answers {"games": rows, "total": their number, "limit": 1000, "offset": 0}, or
// "Invalid response: ..." when the body is not an array of valid rows. Any other status answers
// the body's text member `error`, else "Failed to fetch games".
Result<nlohmann::json> interpret_games_reply(long status, std::string_view body);

// The text of the member `error` of a body that is a JSON object; nothing for any other body.
std::optional<std::string> error_member_text(std::string_view body);

}  // namespace tarvik::service
