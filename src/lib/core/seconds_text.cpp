/*
 * Rounds to the nearest tenth in whole numbers: 2750 ms gives (2750 + 50) / 100 = 28, hence "2.8
 * s", and 9960 ms gives 100, hence "10 s".
 */
#include "core/seconds_text.hpp"

namespace tarvik {

std::string seconds_text(std::chrono::nanoseconds span) {
  const auto tenths = (std::chrono::duration_cast<std::chrono::milliseconds>(span).count() + 50) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace tarvik
