/*
 * Copies the embedded icon pixels into new vectors, four bytes per pixel: 262144 bytes for the
 * login icon and 1024 for the default one.
 */
#include "configuration/icon_pixels.hpp"

extern "C" const unsigned char tarvik_login_icon_rgba[];
extern "C" const unsigned char tarvik_default_icon_rgba[];

namespace tarvik::config {

std::vector<uint8_t> login_icon_rgba() {
  return {tarvik_login_icon_rgba, tarvik_login_icon_rgba + kLoginIconSize * kLoginIconSize * 4};
}

std::vector<uint8_t> default_icon_rgba() {
  return {tarvik_default_icon_rgba, tarvik_default_icon_rgba + kDefaultIconSize * kDefaultIconSize * 4};
}

}  // namespace tarvik::config
