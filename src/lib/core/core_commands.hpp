#pragma once
// The page-log, web-link and window-size commands.
#include <string>

#include "core/dispatcher.hpp"

namespace tarvik {

// The page's text as one line on standard error: line breaks and tabs kept, other control
// characters written as \xNN, at most kMaxPageLogBytes bytes of it.
inline constexpr size_t kMaxPageLogBytes = 16 * 1024;
std::string page_log_text(std::string_view message);

Result<Json> open_url(App& app, const platform::Caller& caller, const std::string& url);

void register_core_commands(CommandTable& table);

}  // namespace tarvik
