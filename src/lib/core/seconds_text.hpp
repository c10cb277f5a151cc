#pragma once
// A span of time in diagnostics: seconds to a tenth, without a tenth of zero ("10 s", "0.6 s",
// "2.8 s").
#include <chrono>
#include <string>

namespace tarvik {

std::string seconds_text(std::chrono::nanoseconds span);

}  // namespace tarvik
