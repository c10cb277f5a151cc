#pragma once
// The match data's shared state: each game's match id on the statistics site, and the match the
// statistics windows show.
#include <cstdint>
#include <map>
#include <optional>

#include "core/guarded.hpp"
#include "core/shared_state.hpp"

namespace tarvik::match_data {

struct GamePiIdStore {
  Guarded<std::map<GameId, int64_t>> match_ids;
};

struct StatsMatchIdStore {
  Guarded<std::optional<int64_t>> match_id;
};

}  // namespace tarvik::match_data
