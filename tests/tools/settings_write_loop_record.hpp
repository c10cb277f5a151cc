#pragma once
// The records that the settings write loop writes: record n holds n in `overlay_lines` and enough
// entries derived from n to make every write take a while, so that a kill lands inside one.
#include <string>

#include "settings/app_cache.hpp"

namespace tarvik::testing {

inline settings::AppCache write_loop_record(uint32_t n) {
  settings::AppCache record;
  record.overlay_lines = n;
  for (uint32_t k = 0; k < 3000; ++k)
    record.selected_leagues["league " + std::to_string(n) + "/" + std::to_string(k)] = (n + k) % 2 == 0;
  return record;
}

}  // namespace tarvik::testing
