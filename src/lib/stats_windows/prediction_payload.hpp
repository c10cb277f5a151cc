#pragma once
// The request that opens the prediction details window: {gameId, totalLabel, lines, rawPayload},
// read by the record rules of the command arguments (an object with its keys in any order and
// unknown keys ignored, or an array of the fields in order). Faults name the first problem in the
// reader's usual words ("missing field `lines`", "invalid type: floating point `1.5`, expected i64").
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "core/shared_state.hpp"
#include "stats_windows/stats_state.hpp"

namespace tarvik::stats_windows {

struct OpenPredictionDetailsPayload {
  int64_t game_id = 0;
  std::string total_label;
  std::vector<PredictionLine> lines;
  Json raw_payload;  // null when none was given
};

// Lines reserved up front, whatever length a request announces; longer lists grow as read.
inline constexpr size_t kReservedLines = 32768;

Result<OpenPredictionDetailsPayload> read_prediction_payload(const Json& value);

// The lines as the pages read them: [{text, seconds}].
Json prediction_lines_to_json(const std::vector<PredictionLine>& lines);

// The stored request as the page reads it: {totalLabel, lines, rawPayload}.
Json prediction_details_to_json(const PredictionDetailsData& data);

}  // namespace tarvik::stats_windows
