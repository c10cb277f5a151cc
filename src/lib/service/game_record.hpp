#pragma once
// One row of the service's games list, how the core reads it from the service's reply and how it
// writes it for the games panel.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "core/json_pull.hpp"

namespace tarvik::service {

struct Game {
  int64_t id = 0;
  std::optional<std::string> ht;
  std::optional<std::string> at;
  std::optional<std::string> flag;
  std::optional<std::string> gd;
  std::optional<std::string> gt;
  std::optional<std::string> league;
  std::optional<int32_t> prio;
  std::optional<std::string> g_id;
  std::optional<bool> live;
  std::optional<bool> has_finished;
  std::optional<int32_t> score_home;
  std::optional<int32_t> score_away;
  std::optional<int32_t> ht_score_home;
  std::optional<int32_t> ht_score_away;
  std::optional<std::string> live_clock;
  std::optional<int64_t> live_clock_seconds;
  std::optional<bool> live_clock_ticking;
  std::optional<std::string> live_clock_period;
  std::optional<double> live_clock_age;
  std::optional<std::string> live_last_goal_at;
  std::optional<double> o_h;
  std::optional<double> o_d;
  std::optional<double> o_a;
  std::optional<double> open_h;
  std::optional<double> open_d;
  std::optional<double> open_a;
  std::optional<int64_t> pi_id;
};

inline constexpr size_t kGameFieldCount = 28;

// The 28 keys in row order: the key order written to the page and the element order of a row
// given as an array.
const std::vector<std::string_view>& game_keys();

// Reads one row at the reader's position: an object (exact keys; unknown keys skipped; a key twice
// and a missing `id` are faults) or an array of at least the first 8 values in key order. Most
// fields are strict; the six odds take a number or a numeric text (other text reads as nothing)
// and `pi_id` an integer or an integer text.
Result<Game> read_game(JsonPull& in);

// Reads a whole 2xx games-list body: a JSON array of rows and nothing after it. One bad row fails
// the whole list with "Invalid response: " and the fault's description.
Result<std::vector<Game>> read_games_list(std::string_view body);

// The row for the page: all 28 keys, a field without a value written as null; an infinite or
// not-a-number float is written as null.
nlohmann::json game_to_json(const Game& game);

}  // namespace tarvik::service
