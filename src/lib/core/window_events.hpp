#pragma once
// The window-event handler: decides by label what a close request does (end the program, hide
// instead of close, which geometry to remember, which companion windows close with it).
#include "core/app.hpp"

namespace tarvik {

void handle_close_request(App& app, platform::Window& window, platform::CloseRequest& request);

}  // namespace tarvik
