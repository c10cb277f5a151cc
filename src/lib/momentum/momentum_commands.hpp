#pragma once
#include "core/dispatcher.hpp"

namespace tarvik::momentum {

// open_momentum_dashboard, momentum_processing_complete, save_momentum_zoom.
void register_momentum_commands(CommandTable& table);

}  // namespace tarvik::momentum
