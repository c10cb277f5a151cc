#pragma once
// Reads a page's settings update (a JSON object) into an `AppCachePayload`. Members are taken in
// ascending byte order of their keys; a key that names no update field is ignored whatever its
// value; null leaves a field absent; the first value that its field refuses ends the read with
// the reader's standard text ("invalid type: string \"x\", expected u32"), naming no key.
#include "base/result.hpp"
#include "settings/app_cache.hpp"

namespace tarvik::settings {

Result<AppCachePayload> read_app_cache_payload(const Json& object);

// A window geometry from a JSON object (members x, y, width, height) or an array of those four.
Result<MainWindowGeometry> read_window_geometry(const Json& value);

}  // namespace tarvik::settings
