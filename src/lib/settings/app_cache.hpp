#pragma once
// The settings record `AppCache` (every persisted setting, 95 fields) and the partial update
// `AppCachePayload` (88 fields: all but the six per-slot geometry maps and `main_zoom`), both
// generated from the field table. A record is a plain value: each load makes a fresh one that
// its caller owns; the settings file is the only shared copy.
#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

#include "settings/settings_fields.hpp"

namespace tarvik::settings {

struct AppCache {
#define TARVIK_RECORD_MEMBER(name, type, rule) type name{};
  TARVIK_SETTINGS_FIELDS(TARVIK_RECORD_MEMBER)
#undef TARVIK_RECORD_MEMBER
  bool operator==(const AppCache&) const = default;
};

// A field of an update is absent (leave the stored value) or present; collections that the record
// always holds are optional here, so that an update can leave them alone.
template <class T>
struct UpdateSlot {
  using type = std::optional<T>;
};
template <class T>
struct UpdateSlot<std::optional<T>> {
  using type = std::optional<T>;
};
template <class T>
using UpdateField = typename UpdateSlot<T>::type;

struct AppCachePayload {
#define TARVIK_UPDATE_MEMBER(name, value_type, rule) TARVIK_IF_IN_UPDATE(rule, UpdateField<value_type> name{};)
  TARVIK_SETTINGS_FIELDS(TARVIK_UPDATE_MEMBER)
#undef TARVIK_UPDATE_MEMBER
  bool operator==(const AppCachePayload&) const = default;
};

inline constexpr size_t kAppCacheFieldCount = 0
#define TARVIK_COUNT_FIELD(name, type, rule) +1
    TARVIK_SETTINGS_FIELDS(TARVIK_COUNT_FIELD);
#undef TARVIK_COUNT_FIELD

inline constexpr size_t kPayloadFieldCount = 0
#define TARVIK_COUNT_UPDATE_FIELD(name, type, rule) TARVIK_IF_IN_UPDATE(rule, +1)
    TARVIK_SETTINGS_FIELDS(TARVIK_COUNT_UPDATE_FIELD);
#undef TARVIK_COUNT_UPDATE_FIELD

static_assert(kAppCacheFieldCount == 95, "the settings record has 95 fields");
static_assert(kPayloadFieldCount == 88, "a settings update carries 88 fields");

struct FieldInfo {
  std::string_view name;
  MergeRule rule;
};

// The record's fields in their fixed order.
inline constexpr std::array<FieldInfo, kAppCacheFieldCount> kAppCacheFields{{
#define TARVIK_FIELD_INFO(name, type, rule) {#name, MergeRule::rule},
    TARVIK_SETTINGS_FIELDS(TARVIK_FIELD_INFO)
#undef TARVIK_FIELD_INFO
}};

// Every optional field absent, every map and the list empty.
inline AppCache app_cache_default() { return AppCache{}; }

// The record field (0..94) whose name is exactly `key` (bytes, case-sensitive), or none.
std::optional<size_t> app_cache_field_index(std::string_view key);

// The update field (0..87, in update order) whose name is exactly `key`, or none.
std::optional<size_t> payload_field_index(std::string_view key);

}  // namespace tarvik::settings
