#pragma once
// The two text forms of a settings record: the pretty file form (what the settings file holds) and
// the compact page form (the answer of `get_app_cache`). Both hold all 95 members in field order,
// null for absent values; they differ only in white space. Neither can fail.
#include <string>

#include "settings/app_cache.hpp"

namespace tarvik::settings {

std::string app_cache_to_json_pretty(const AppCache& record);
std::string app_cache_to_json_compact(const AppCache& record);

}  // namespace tarvik::settings
