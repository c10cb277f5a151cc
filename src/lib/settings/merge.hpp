#pragma once
// Applies a settings update to a record by each field's rule: present values replace the stored
// ones (maps and lists whole), the two per-slot flag maps merge key by key, the panel position and
// the two languages take only their known values, the time zone only a non-empty text. Absent
// fields are never touched; nothing is clamped.
#include "settings/app_cache.hpp"

namespace tarvik::settings {

void merge_payload(AppCache& stored, AppCachePayload&& update);

}  // namespace tarvik::settings
