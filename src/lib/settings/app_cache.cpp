/*
 * Turns a settings key into its position, through two hash indexes built from kAppCacheFields on
 * first use: one over the full record, one over the fields an update may carry.
 */
#include "settings/app_cache.hpp"

#include <string>
#include <unordered_map>

namespace tarvik::settings {
namespace {

using Index = std::unordered_map<std::string_view, size_t>;

Index make_record_index() {
  Index index;
  for (size_t i = 0; i < kAppCacheFields.size(); ++i) index.emplace(kAppCacheFields[i].name, i);
  return index;
}

Index make_update_index() {
  Index index;
  // Update positions skip StoredOnly fields: if the second of three is StoredOnly, the third is 1
  // here but 2 in the record index.
  size_t position = 0;
  for (const auto& field : kAppCacheFields)
    if (field.rule != MergeRule::StoredOnly) index.emplace(field.name, position++);
  return index;
}

std::optional<size_t> find(const Index& index, std::string_view key) {
  auto it = index.find(key);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<size_t> app_cache_field_index(std::string_view key) {
  static const Index index = make_record_index();
  return find(index, key);
}

std::optional<size_t> payload_field_index(std::string_view key) {
  static const Index index = make_update_index();
  return find(index, key);
}

}  // namespace tarvik::settings
