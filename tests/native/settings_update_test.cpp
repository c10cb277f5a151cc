// Reading a page's settings update and merging an update into the stored record.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "settings/merge.hpp"
#include "settings/payload_reader.hpp"

namespace tarvik::settings {
namespace {

// A refused object marks the test failed and gives an empty update, so the caller's comparison
// still runs and prints the case that went wrong.
AppCachePayload read_ok(const Json& object) {
  auto payload = read_app_cache_payload(object);
  EXPECT_TRUE(payload.ok()) << object.dump() << ": " << payload.error();
  return payload ? *payload : AppCachePayload{};
}

TEST(SettingsUpdateReader, AcceptedUpdatesGiveTheExpectedFields) {
  struct Case {
    const char* json;
    // An empty function body means that the whole text counts as absent. This holds for null at
    // field level, for unknown or differently spelled names, and for browser_coords and main_zoom,
    // which updates do not carry.
    std::function<void(AppCachePayload&)> expect;  // applied to an update with every field absent
  } cases[] = {
      {R"({})", [](AppCachePayload&) {}},
      {R"({"overlay_lines":null,"main_window":null,"favorite_games":null,"selected_leagues":null})",
       [](AppCachePayload&) {}},
      {R"({"Overlay_lines":"x","overlay_lines ":true,"browser_coords":{"0":"1, 2"},"main_zoom":2,"zz":[[{}]]})",
       [](AppCachePayload&) {}},
      {R"({"overlay_comment_spacing":-5,"overlay_lines":4294967295})",
       [](AppCachePayload& p) {
         p.overlay_comment_spacing = -5;
         // The largest value a u32 can hold; the table of refused values has its neighbour
         // 4294967296.
         p.overlay_lines = 4294967295u;
       }},
      {R"({"master_volume":1,"iso_bg_opacity":0.25})",
       [](AppCachePayload& p) {
         // A JSON integer is accepted for a floating point field. The reverse is not true: 2.0 is
         // refused for overlay_lines.
         p.master_volume = 1.0;
         p.iso_bg_opacity = 0.25;
       }},
      {R"({"selected_leagues":{},"favorite_games":[],"event_colors":{}})",
       [](AppCachePayload& p) {
         // Empty containers count as present, unlike null. The difference matters in the merge,
         // where a present empty list clears the stored one.
         p.selected_leagues = FlagMap{};
         p.favorite_games = IdList{};
         p.event_colors = TextMap{};
       }},
      {R"({"favorite_games":[3,1,3,-9223372036854775808]})",
       [](AppCachePayload& p) {
         // Order and the repeated 3 are kept, and the last number is the lowest an i64 can hold.
         p.favorite_games = IdList{3, 1, 3, INT64_MIN};
       }},
      {R"({"commentary_odds_preferences":{"a":null,"b":{"c":[1,2.5]}}})",
       [](AppCachePayload& p) {
         // Inside this map null is a value and stays under its key, whereas a null for the whole
         // field would mean absent.
         p.commentary_odds_preferences = JsonMap{{"a", nullptr}, {"b", Json::parse(R"({"c":[1,2.5]})")}};
       }},
      {R"({"main_window":[10,20,800,600],"login_window":{"zoom":1,"y":2,"x":-1,"width":3,"height":4}})",
       [](AppCachePayload& p) {
         p.main_window = MainWindowGeometry{10, 20, 800, 600};
         // An array is read as x, y, width, height. An object may list its members in any order,
         // and the unknown zoom is skipped.
         p.login_window = MainWindowGeometry{-1, 2, 3, 4};
       }},
      {R"({"language":"fr","selected_timezone":"","overlay_odds_position":"Top"})",
       [](AppCachePayload& p) {
         // The reader checks only that these are strings. Whether "fr" or "Top" is an allowed
         // choice is decided in merge_payload, which ignores both.
         p.language = "fr";
         p.selected_timezone = "";
         p.overlay_odds_position = "Top";
       }},
  };
  for (const auto& c : cases) {
    AppCachePayload expected;
    c.expect(expected);
    EXPECT_EQ(read_ok(Json::parse(c.json)), expected) << c.json;
  }
}

// The messages separate a wrong kind ("invalid type") from a number of the right kind out of range
// ("invalid value"). They are compared in full, so any rewording in the reader shows up here.
TEST(SettingsUpdateReader, RefusedValuesAnswerTheReadersText) {
  struct Case {
    // Two rows have several faults, which fixes the order of checks in a geometry: [1,"a",3]
    // reports the bad element before the short length, and an object with a bad x reports that
    // before the missing height.
    const char* json;
    // In the last two rows both fields are wrong and the one written second is reported, so the
    // order in the text does not decide which error comes back.
    const char* error;
  } cases[] = {
      {R"({"overlay_lines":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"overlay_lines":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"overlay_lines":2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"overlay_lines":10.5})", "invalid type: floating point `10.5`, expected u32"},
      {R"({"overlay_lines":1e21})", "invalid type: floating point `1e+21`, expected u32"},
      {R"({"overlay_lines":0.00001})", "invalid type: floating point `0.00001`, expected u32"},
      {R"({"overlay_lines":1.5e-7})", "invalid type: floating point `1.5e-7`, expected u32"},
      {R"({"overlay_lines":"a\tb\r\n\u0000\u0001\u007f\u0085\"\\é"})",
       "invalid type: string \"a\\tb\\r\\n\\0\\u{1}\\u{7f}\\u{85}\\\"\\\\é\", expected u32"},
      {R"({"overlay_comment_spacing":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"master_volume":"0.5"})", "invalid type: string \"0.5\", expected f64"},
      {R"({"enabled_sounds":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"enabled_sounds":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"language":false})", "invalid type: boolean `false`, expected a string"},
      {R"({"selected_leagues":{"A":null}})", "invalid type: null, expected a boolean"},
      {R"({"selected_leagues":[]})", "invalid type: sequence, expected a map"},
      {R"({"sound_selections":{"goal":1}})", "invalid type: integer `1`, expected a string"},
      {R"({"commentary_odds_preferences":"x"})", "invalid type: string \"x\", expected a map"},
      {R"({"favorite_games":{}})", "invalid type: map, expected a sequence"},
      {R"({"favorite_games":[2.5]})", "invalid type: floating point `2.5`, expected i64"},
      {R"({"favorite_games":[9223372036854775808]})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"favorite_games":[null]})", "invalid type: null, expected i64"},
      {R"({"main_window":[10,20,800]})", "invalid length 3, expected struct MainWindowGeometry with 4 elements"},
      {R"({"main_window":[]})", "invalid length 0, expected struct MainWindowGeometry with 4 elements"},
      {R"({"main_window":[1,2,3,4,5]})", "invalid length 5, expected fewer elements in array"},
      {R"({"main_window":[1,"a",3]})", "invalid type: string \"a\", expected i32"},
      {R"({"main_window":true})", "invalid type: boolean `true`, expected struct MainWindowGeometry"},
      {R"({"main_window":"text"})", "invalid type: string \"text\", expected struct MainWindowGeometry"},
      {R"({"main_window":{"x":1,"y":2,"width":3}})", "missing field `height`"},
      {R"({"main_window":{"y":2,"width":3,"height":4}})", "missing field `x`"},
      {R"({"main_window":{"x":1,"y":2,"width":-5,"height":4}})", "invalid value: integer `-5`, expected u32"},
      {R"({"main_window":{"x":null,"y":2,"width":3,"height":4}})", "invalid type: null, expected i32"},
      {R"({"main_window":{"x":"a","y":2,"width":3}})", "invalid type: string \"a\", expected i32"},
      {R"({"overlay_lines":true,"favorite_games":true})", "invalid type: boolean `true`, expected a sequence"},
      {R"({"overlay_lines":"x","enabled_sounds":"x"})", "invalid type: string \"x\", expected a boolean"},
  };
  for (const auto& c : cases) {
    auto payload = read_app_cache_payload(Json::parse(c.json));
    // Has to stop here when a value is accepted, because there would be no error text to compare.
    ASSERT_FALSE(payload.ok()) << c.json;
    EXPECT_EQ(payload.error(), c.error) << c.json;
  }
}

// ---- merge rules ------------------------------------------------------------------------------

AppCache stored_example() {
  // The base for every merge case. Its values differ from those the updates send, so a change that
  // is wrongly applied or wrongly skipped shows in the comparison.
  AppCache c;
  c.overlay_odds_position = "left";
  c.language = "en";
  c.commentary_language = "es";
  c.selected_timezone = "Europe/Lisbon";
  // Three maps start out equal but follow different rules: the first two are merged key by key and
  // the third is replaced whole.
  c.commentary_show_stats_by_slot = {{"1", false}, {"3", false}};
  c.commentary_show_odds_by_slot = {{"1", false}, {"3", false}};
  c.commentary_stats_hidden = {{"1", false}, {"3", false}};
  c.favorite_games = {1, 2};
  c.selected_leagues = {{"A", true}};
  c.event_colors = TextMap{{"goal", "#fff"}};
  // Updates cannot carry this field or the two set below it, so they must come through every case
  // untouched.
  c.main_zoom = 1.5;
  c.browser_coords["2"] = "5, 6";
  c.momentum_by_slot["2"].zoom = 2.0;
  c.saved_username = "ana";
  return c;
}

TEST(SettingsMerge, EachRuleChangesOnlyWhatItShould) {
  struct Case {
    const char* update;
    // An empty function body means that the update is ignored and the stored value stays. Matching
    // is exact: "Top", "EN", "en-US" and " pt" are all turned down, with no trimming or change of
    // case.
    std::function<void(AppCache&)> expect;  // applied to the stored example
  } cases[] = {
      {R"({})", [](AppCache&) {}},
      {R"({"overlay_odds_position":"center"})", [](AppCache&) {}},
      {R"({"overlay_odds_position":"Top"})", [](AppCache&) {}},
      {R"({"overlay_odds_position":""})", [](AppCache&) {}},
      {R"({"overlay_odds_position":"bottom"})", [](AppCache& c) { c.overlay_odds_position = "bottom"; }},
      {R"({"language":"fr","commentary_language":"EN"})", [](AppCache&) {}},
      {R"({"language":"en-US","commentary_language":" pt"})", [](AppCache&) {}},
      {R"({"language":"pt","commentary_language":"en"})",
       [](AppCache& c) {
         // Both codes are accepted in both fields, so the refusals above concern the values and
         // not the fields.
         c.language = "pt";
         c.commentary_language = "en";
       }},
      {R"({"selected_timezone":""})", [](AppCache&) {}},
      {R"({"selected_timezone":" "})", [](AppCache& c) { c.selected_timezone = " "; }},
      {R"({"commentary_show_stats_by_slot":{"3":true},"commentary_show_odds_by_slot":{"4":true}})",
       [](AppCache& c) {
         // Key by key: "3" is overwritten, "4" is added and "1", which the update does not
         // mention, stays.
         c.commentary_show_stats_by_slot = {{"1", false}, {"3", true}};
         c.commentary_show_odds_by_slot = {{"1", false}, {"3", false}, {"4", true}};
       }},
      {R"({"commentary_stats_hidden":{"3":true}})",
       [](AppCache& c) {
         // Replaced whole, so the stored "1" disappears although the update says nothing about it.
         c.commentary_stats_hidden = {{"3", true}};
       }},
      {R"({"favorite_games":[],"selected_leagues":{},"event_colors":{}})",
       [](AppCache& c) {
         // A present but empty container clears the stored one; this is how a page removes the
         // last entry.
         c.favorite_games.clear();
         c.selected_leagues.clear();
         c.event_colors = TextMap{};
       }},
      {R"({"favorite_games":[3,1,3]})",
       [](AppCache& c) {
         // The list is taken as sent, neither sorted nor freed of repeats nor joined with the
         // stored 1 and 2.
         c.favorite_games = {3, 1, 3};
       }},
      {R"({"main_window":[1,2,3,4]})",
       [](AppCache& c) {
         c.main_window = MainWindowGeometry{1, 2, 3, 4};
       }},
      {R"({"overlay_lines":500,"master_volume":-3})",
       [](AppCache& c) {
         // The merge applies no range limits: 500 lines and a volume of -3 are stored as they
         // come.
         c.overlay_lines = 500u;
         c.master_volume = -3.0;
       }},
  };
  for (const auto& c : cases) {
    // Starts from a new copy for each row, so the rows stay independent and can be reordered.
    AppCache stored = stored_example();
    merge_payload(stored, read_ok(Json::parse(c.update)));
    AppCache expected = stored_example();
    c.expect(expected);
    EXPECT_EQ(stored, expected) << c.update;
  }
}

// A value for every field type, different for each seed.
template <class V>
void sample(std::map<std::string, V>& map, int seed);
// A bool has only two values, so two seeds differ only if one is odd and the other even. The test
// below uses 1 and 2.
void sample(bool& v, int seed) { v = seed % 2 == 1; }
void sample(std::string& v, int seed) { v = "#" + std::to_string(seed) + "a"; }
void sample(uint32_t& v, int seed) { v = static_cast<uint32_t>(seed) * 7; }
void sample(int32_t& v, int seed) { v = -seed * 3; }
void sample(double& v, int seed) { v = seed + 0.5; }
void sample(Json& v, int seed) { v = Json::array({seed}); }
void sample(MainWindowGeometry& g, int seed) {
  g = MainWindowGeometry{seed, -seed, 100u + static_cast<unsigned>(seed), 200u + static_cast<unsigned>(seed)};
}
void sample(MomentumSlotData& m, int seed) { m.zoom = seed; }
void sample(IdList& v, int seed) { v = {seed, seed + 1}; }
// The map overload has to be declared before this template. For a map of standard types,
// argument-dependent lookup searches only std, so a later declaration would not be found here.
template <class T>
void sample(std::optional<T>& v, int seed) {
  T value{};
  sample(value, seed);
  v = std::move(value);
}
template <class V>
void sample(std::map<std::string, V>& map, int seed) {
  V value{};
  sample(value, seed);
  // The key depends on the seed too: 1 gives "k1" and 2 gives "k2". Merging instead of replacing
  // would leave both keys and fail the comparison.
  map = {{"k" + std::to_string(seed), value}};
}

// Expands the field table into one sample call per field, so a new row is covered without further
// work. The overloads take non-const references, so a field type without an overload stops the
// build.
AppCache every_field(int seed) {
  AppCache c;
#define TARVIK_SAMPLE_FIELD(name, type, rule) sample(c.name, seed);
  TARVIK_SETTINGS_FIELDS(TARVIK_SAMPLE_FIELD)
#undef TARVIK_SAMPLE_FIELD
  return c;
}

// Driven by the field table: a field that an update replaces whole takes the present value, maps
// and lists included, and no other field changes.
TEST(SettingsMerge, EveryReplacedFieldTakesThePresentValueAndNothingElseChanges) {
  const AppCache stored = every_field(1);
  const AppCache donor = every_field(2);
  // Compared with 82 below, so a row that gains or loses the Replace rule fails the test until the
  // number is changed as well.
  int replaced = 0;
// A plain if still compiles its body for every row, so TARVIK_IF_IN_UPDATE must drop the lines
// that name a member the update lacks. The EXPECT_NE guards against an empty success: with equal
// samples the merge could do nothing and still pass.
#define TARVIK_CHECK_REPLACE(name, type, rule)     \
  if (MergeRule::rule == MergeRule::Replace) {     \
    TARVIK_IF_IN_UPDATE(rule, {                    \
      ++replaced;                                  \
      AppCache merged = stored;                    \
      AppCachePayload update;                      \
      update.name = donor.name;                    \
      merge_payload(merged, std::move(update));    \
      AppCache expected = stored;                  \
      expected.name = donor.name;                  \
      EXPECT_NE(stored.name, donor.name) << #name; \
      EXPECT_EQ(merged, expected) << #name;        \
    })                                             \
  }
  TARVIK_SETTINGS_FIELDS(TARVIK_CHECK_REPLACE)
#undef TARVIK_CHECK_REPLACE
  EXPECT_EQ(replaced, 82);

  // And a full update leaves the seven fields that updates do not carry as stored.
  AppCache merged = stored;
  AppCachePayload update;
// Copies every field an update can carry, whatever its rule, so any spill from one field into
// another has the chance to appear.
#define TARVIK_COPY_UPDATE(name, type, rule) TARVIK_IF_IN_UPDATE(rule, update.name = donor.name;)
  TARVIK_SETTINGS_FIELDS(TARVIK_COPY_UPDATE)
#undef TARVIK_COPY_UPDATE
  merge_payload(merged, std::move(update));
  // The samples differ, 1.5 in stored and 2.5 in donor, so a donor value that slipped through
  // would be seen here.
  EXPECT_EQ(merged.main_zoom, stored.main_zoom);
  EXPECT_EQ(merged.browser_coords, stored.browser_coords);
  EXPECT_EQ(merged.browser_widths, stored.browser_widths);
  EXPECT_EQ(merged.browser_heights, stored.browser_heights);
  EXPECT_EQ(merged.browser_stats_coords, stored.browser_stats_coords);
  EXPECT_EQ(merged.odds_window_geom_by_slot, stored.odds_window_geom_by_slot);
  EXPECT_EQ(merged.momentum_by_slot, stored.momentum_by_slot);
}

}  // namespace
}  // namespace tarvik::settings
