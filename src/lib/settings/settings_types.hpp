#pragma once
// The value types of the settings record's fields.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::settings {

using Json = nlohmann::json;

// A window's outer position and outer size in physical pixels; all four always set.
struct MainWindowGeometry {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const MainWindowGeometry&) const = default;
};

// The saved state of one momentum window; `height` is the outer height less its 45 px title bar.
struct MomentumSlotData {
  std::optional<int32_t> x;
  std::optional<int32_t> y;
  std::optional<uint32_t> width;
  std::optional<uint32_t> height;
  std::optional<double> zoom;
  bool operator==(const MomentumSlotData&) const = default;
};

using OptText = std::optional<std::string>;
using OptFlag = std::optional<bool>;
using OptU32 = std::optional<uint32_t>;
using OptI32 = std::optional<int32_t>;
using OptF64 = std::optional<double>;
using OptGeometry = std::optional<MainWindowGeometry>;
using IdList = std::vector<int64_t>;
using FlagMap = std::map<std::string, bool>;
using TextMap = std::map<std::string, std::string>;
using U32Map = std::map<std::string, uint32_t>;
using SlotDataMap = std::map<std::string, MomentumSlotData>;
using JsonMap = std::map<std::string, Json>;
using OptTextMap = std::optional<TextMap>;
using OptJsonMap = std::optional<JsonMap>;

// How a present field of an update changes the stored field.
enum class MergeRule {
  Replace,        // the update's value replaces the stored one whole
  PerKey,         // each key of the update's map overwrites that key of the stored map
  PanelPosition,  // stored only when exactly "top", "left", "right" or "bottom"
  Language,       // stored only when exactly "en", "pt" or "es"
  NonEmpty,       // stored only when not the empty text
  StoredOnly,     // kept by the record's own writers; updates do not carry it
};

}  // namespace tarvik::settings
