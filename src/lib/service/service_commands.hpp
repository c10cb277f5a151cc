#pragma once
// The commands of the service client: sign-in and the games list, which call the service, and the
// session and identity commands.
#include "core/dispatcher.hpp"

namespace tarvik {

void register_service_commands(CommandTable& table);

// `get_session`, `get_websocket_config`, `get_machine_id`, `get_app_version`, `close_window`.
void register_session_commands(CommandTable& table);

}  // namespace tarvik
