#pragma once
// What a window shows once its page was stopped for good.
#include <string>

namespace tarvik {

// A line that says so, and the label of the window's close button.
struct StoppedPageNotice {
  std::string text;
  std::string close_label;
};

}  // namespace tarvik
