#pragma once
// The statistics windows' shared state: the prediction details and the live-statistics payload
// that their pages read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/guarded.hpp"
#include "core/shared_state.hpp"

namespace tarvik::stats_windows {

struct PredictionLine {
  std::string text;
  uint32_t seconds = 0;
};

struct PredictionDetailsData {
  std::string total_label;
  std::vector<PredictionLine> lines;
  Json raw_payload;
};

struct PredictionDetailsStore {
  Guarded<std::optional<PredictionDetailsData>> details;
};

struct LiveStatsStore {
  Guarded<std::optional<Json>> payload;
};

}  // namespace tarvik::stats_windows
