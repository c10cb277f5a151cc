#pragma once
// Commands that hand the event icons and sounds to game windows, whose outside page cannot load
// the program's files: each file is answered as a data URL, read anew from disk on every call.
#include <string>
#include <vector>

#include "core/dispatcher.hpp"

namespace tarvik::media {

// Every icon of the format ("png" only for exactly "png", else "svg") keyed by its event key.
Json event_icons(platform::Platform& platform, const std::string& icon_type);

// The requested sound choices that could be read, each under its name exactly as sent.
Json event_sounds(platform::Platform& platform, const std::vector<std::string>& names);

void register_media_commands(CommandTable& table);

}  // namespace tarvik::media
