#pragma once
// The strict reader of the settings file's text. It accepts the record as a JSON object (members
// in any order, unknown keys skipped, missing keys defaulted, null for absent optional values) or
// as a JSON array of field values in field order (5 to 95 of them). A known key given twice, a
// value of the wrong kind, an integer out of range, malformed JSON anywhere, nesting beyond 128
// levels or anything but white space after the record fails the whole read; no partial record
// is ever returned. The failure texts only tell the cases apart; no caller shows them.
#include <string_view>

#include "base/result.hpp"
#include "settings/app_cache.hpp"

namespace tarvik::settings {

Result<AppCache> read_app_cache_text(std::string_view text);

}  // namespace tarvik::settings
