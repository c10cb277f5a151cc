#pragma once
// The setup hook: runs once when the event loop is ready, prepares the script loader, gives the
// sign-in window its icon and identity, puts it back at its saved position when that still lies
// on a monitor (else centres it on the cursor's monitor) and shows it. It never fails.
#include <functional>
#include <optional>

#include "core/app.hpp"

namespace tarvik {

// Reads the saved sign-in position from the settings file, without the settings lock.
using SavedPositionReader = std::function<std::optional<platform::Position>()>;

void setup_login_window(App& app, const SavedPositionReader& saved_login_position);

}  // namespace tarvik
