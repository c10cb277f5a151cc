#pragma once
// The shell's built-in operations that pages call through the page API (window, webview, event and
// application families), each checked against the permission set first.
#include "core/app.hpp"

namespace tarvik {

void run_builtin_operation(App& app, platform::BridgeCall call);

}  // namespace tarvik
