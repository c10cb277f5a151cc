#pragma once
// Icon pictures decoded from the front end at build time, as RGBA rows from the top.
#include <cstdint>
#include <vector>

namespace tarvik::config {

// The 256 × 256 picture of Images/simple.png: the sign-in window's icon.
std::vector<uint8_t> login_icon_rgba();
inline constexpr uint32_t kLoginIconSize = 256;

// The 16 × 16 picture of Images/simple.ico: the icon of any window that sets none.
std::vector<uint8_t> default_icon_rgba();
inline constexpr uint32_t kDefaultIconSize = 16;

}  // namespace tarvik::config
