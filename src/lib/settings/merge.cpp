/*
 * Moves the fields of an update into a stored record. One macro pass over the settings field list
 * makes the merge_field calls, and each field's rule, a template argument, picks the branch at
 * compile time.
 */
#include "settings/merge.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarvik::settings {
namespace {

bool is_one_of(const std::string& value, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

template <class T>
void replace(T& stored, T&& value) {
  stored = std::move(value);
}
// Chosen when the stored field is optional and the new value is not, a pair for which the first
// overload cannot deduce one T.
template <class T>
void replace(std::optional<T>& stored, T&& value) {
  stored = std::move(value);
}

template <MergeRule rule, class Stored, class Value>
void merge_field(Stored& stored, std::optional<Value>&& update) {
  if (!update) return;
  if constexpr (rule == MergeRule::Replace) {
    replace(stored, std::move(*update));
  } else if constexpr (rule == MergeRule::PerKey) {
    // Stored keys that the update lacks stay: {a: true} merged with {b: false} holds both, so an
    // update cannot remove a key.
    for (auto& [key, value] : *update) stored.insert_or_assign(key, value);
  } else if constexpr (rule == MergeRule::PanelPosition) {
    // A value outside the list is dropped without an error and the stored one stays.
    if (is_one_of(*update, {"top", "left", "right", "bottom"})) stored = std::move(*update);
  } else if constexpr (rule == MergeRule::Language) {
    if (is_one_of(*update, {"en", "pt", "es"})) stored = std::move(*update);
  } else if constexpr (rule == MergeRule::NonEmpty) {
    if (!update->empty()) stored = std::move(*update);
  }
}

}  // namespace

void merge_payload(AppCache& stored, AppCachePayload&& update) {
#define TARVIK_MERGE_FIELD(name, type, rule) \
  TARVIK_IF_IN_UPDATE(rule, merge_field<MergeRule::rule>(stored.name, std::move(update.name));)
  TARVIK_SETTINGS_FIELDS(TARVIK_MERGE_FIELD)
#undef TARVIK_MERGE_FIELD
}

}  // namespace tarvik::settings
