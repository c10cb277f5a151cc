#pragma once
// What a momentum dashboard does on each page load of a widget site page: hide the page header as
// the page starts, then hand the page its slot and zoom and run the zoom tracker and the widget
// isolation once it has loaded. Other pages (the app's loading page) are left alone.
#include <cstdint>
#include <string>

#include "core/app.hpp"

namespace tarvik::momentum {

void on_momentum_widget_page_load(App& app, platform::Window& window, const platform::PageLoad& load, uint32_t slot);

// The shortest decimal that reads back as the same number in a script ("1", "1.2", "0.2").
std::string script_number(double value);

}  // namespace tarvik::momentum
