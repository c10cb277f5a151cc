#pragma once
// Web platform features that a window's page is not offered.
#include <webkit2/webkit2.h>

namespace tarvik::platform::gtk {

// The page's document offers no view transitions (same-document and cross-document).
void turn_off_view_transitions(WebKitSettings* settings);

}  // namespace tarvik::platform::gtk
