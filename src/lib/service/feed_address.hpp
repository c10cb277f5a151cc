#pragma once
// Where the odds feed lives: the service base URL that a game window stored, when it is the
// built-in service over https, else the built-in service base URL.
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::service {

// The stored text is taken (as stored) only when it parses as an absolute URL with the scheme
// https and exactly the built-in URL's host; port, path and query are not examined. Every
// trailing "/" of the chosen text is removed.
std::string feed_base_url(const std::optional<std::string>& stored, std::string_view built_in);

}  // namespace tarvik::service
