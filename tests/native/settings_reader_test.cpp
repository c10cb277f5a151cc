// The strict reader of the settings file's text: what reads (and into what), what fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "settings/app_cache_json.hpp"
#include "settings/app_cache_reader.hpp"

namespace tarvik::settings {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A depth of 3 gives [[[]]]: the innermost array is empty and counts as a level.
std::string nested_arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The array form: the first `values` field values of the default record, the fifth replaced.
std::string array_form(size_t values, const std::string& fifth = "null") {
  // The array form goes by position, so the fields must stay in the order in which they were
  // written. Plain nlohmann::json would sort them by name.
  auto fields = nlohmann::ordered_json::parse(app_cache_to_json_compact(app_cache_default()));
  std::string text = "[";
  size_t i = 0;
  for (auto& [key, value] : fields.items()) {
    if (i == values) break;
    if (i) text += ",";
    // Index 4 is the fifth field, main_window, as the geometry row below shows. The default "null"
    // leaves it absent.
    text += i == 4 ? fifth : value.dump();
    ++i;
  }
  // Runs only when more values are asked for than there are fields: 96 gives the 95 fields and one
  // null too many.
  for (; i < values; ++i) text += ",null";
  return text + "]";
}

// Each row names only what differs from the defaults, so the comparison of whole records also
// shows that no other field was touched.
TEST(SettingsReader, AcceptedTextsGiveTheExpectedRecord) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(AppCache&)> expect;  // applied to the default record
  } cases[] = {
      {"empty object", "{}", [](AppCache&) {}},
      {"white space around", " \t\r\n{ } \n\r\t", [](AppCache&) {}},
      {"unknown key in another case", R"({"Language":"en"})", [](AppCache&) {}},
      {"same unknown key twice", R"({"x":1,"x":[{"y":null}]})", [](AppCache&) {}},
      {"unknown key nested a thousand levels", "{\"deep\":" + nested_arrays(1000) + "}", [](AppCache&) {}},
      {"null is the same as missing", R"({"overlay_lines":null})", [](AppCache&) {}},
      {"largest u32", R"({"overlay_lines":4294967295})", [](AppCache& c) { c.overlay_lines = 4294967295u; }},
      {"smallest i32", R"({"overlay_comment_spacing":-2147483648})",
       [](AppCache& c) { c.overlay_comment_spacing = -2147483647 - 1; }},
      {"integer into a float", R"({"main_zoom":1,"master_volume":-5})",
       [](AppCache& c) {
         // The texts 1 and -5 have no decimal point, yet a float field takes them. The reverse
         // does not hold: an integer field refuses 12.0.
         c.main_zoom = 1.0;
         c.master_volume = -5.0;
       }},
      {"minus zero into a float", R"({"master_volume":-0})", [](AppCache& c) { c.master_volume = -0.0; }},
      {"float below the smallest", R"({"master_volume":1e-400})", [](AppCache& c) { c.master_volume = 0.0; }},
      {"i64 limits", R"({"favorite_games":[9223372036854775807,-9223372036854775808,5,5]})",
       [](AppCache& c) {
         // Both limits of the type fit, and the repeated 5 stays, because the list keeps
         // duplicates and order.
         c.favorite_games = {INT64_MAX, INT64_MIN, 5, 5};
       }},
      {"optional map null", R"({"event_colors":null})", [](AppCache&) {}},
      {"optional map empty", R"({"event_colors":{}})", [](AppCache& c) { c.event_colors = TextMap{}; }},
      {"repeated map key keeps the later value", R"({"browser_widths":{"0":300,"0":320}})",
       [](AppCache& c) {
         c.browser_widths = {{"0", 320}};
       }},
      {"repeated league", R"({"selected_leagues":{"A":true,"A":false}})",
       [](AppCache& c) {
         // Repeated keys are fine inside a map, where the later value wins, while a repeated field
         // of the record itself fails the read.
         c.selected_leagues = {{"A", false}};
       }},
      {"JSON map keeps a null", R"({"commentary_odds_preferences":{"k":null}})",
       [](AppCache& c) {
         // Here null is a value and its key stays. In a map of texts, such as event_colors, the
         // same null is refused.
         c.commentary_odds_preferences = JsonMap{{"k", nullptr}};
       }},
      {"escaped key", R"({"\u006canguage":"pt"})", [](AppCache& c) { c.language = "pt"; }},
      {"string escapes and surrogate pair", R"({"icon_type":"\"\\\/\b\f\n\r\t\u00e9\ud83c\udfaf"})",
       [](AppCache& c) { c.icon_type = "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x8E\xAF"; }},
      {"empty text is present", R"({"language":""})", [](AppCache& c) { c.language = ""; }},
      {"geometry object with an extra member", R"({"main_window":{"height":4,"zoom":[1],"x":-1,"y":2,"width":3}})",
       [](AppCache& c) {
         // Members are matched by name, so their order is free and the unknown "zoom" is passed
         // over.
         c.main_window = MainWindowGeometry{-1, 2, 3, 4};
       }},
      {"geometry array", R"({"login_window":[10,20,800,600]})",
       [](AppCache& c) {
         c.login_window = MainWindowGeometry{10, 20, 800, 600};
       }},
      {"momentum entries", R"({"momentum_by_slot":{"0":{},"1":[1,null,3],"2":{"zoom":1.5,"extra":{}},"3":[]}})",
       [](AppCache& c) {
         c.momentum_by_slot["0"] = {};
         // Three values are enough: the missing last two stay absent, as does the null in second
         // place. A geometry array is stricter and needs all four.
         c.momentum_by_slot["1"] = MomentumSlotData{1, std::nullopt, 3u, std::nullopt, std::nullopt};
         c.momentum_by_slot["2"].zoom = 1.5;
         c.momentum_by_slot["3"] = {};
       }},
      {"JSON map nested to level 127", "{\"commentary_odds_preferences\":{\"k\":" + nested_arrays(125) + "}}",
       [](AppCache& c) {
         // Starts with one empty array and wraps it 124 times, which makes 125 levels. With the
         // record and the map around it that is level 127, the deepest that reads; 126 arrays are
         // refused. The unknown key above has no such limit, as its thousand levels show.
         Json v = Json::array();
         for (int i = 1; i < 125; ++i) v = Json::array({v});
         c.commentary_odds_preferences = JsonMap{{"k", v}};
       }},
      {"array form of five values", array_form(5), [](AppCache&) {}},
      {"array form with a geometry", array_form(6, "[1,2,3,4]"),
       [](AppCache& c) {
         c.main_window = MainWindowGeometry{1, 2, 3, 4};
       }},
      {"array form of 95 values", array_form(95), [](AppCache&) {}},
  };
  // The expected record is built afresh for each row, so the changes of one row do not reach the
  // next.
  for (const auto& c : cases) {
    AppCache expected;
    c.expect(expected);
    auto record = read_app_cache_text(c.text);
    ASSERT_TRUE(record.ok()) << c.name << ": " << record.error();
    EXPECT_EQ(*record, expected) << c.name;
  }
}

TEST(SettingsReader, MembersInAnyOrderReadTheSameRecord) {
  AppCache record;
  record.language = "es";
  record.main_window = MainWindowGeometry{1, 2, 3, 4};
  record.momentum_by_slot["4"].zoom = 2.0;
  record.favorite_games = {3, 1};
  // All fields are written, absent ones as null, so this really moves each of them and not just
  // the four set above.
  auto ordered = nlohmann::ordered_json::parse(app_cache_to_json_compact(record));
  std::vector<std::pair<std::string, nlohmann::ordered_json>> members;
  for (auto& [key, value] : ordered.items()) members.emplace_back(key, value);
  ASSERT_EQ(members.size(), kAppCacheFieldCount);
  std::reverse(members.begin(), members.end());
  // Must be an ordered object too, as a sorted one would undo the reversal.
  nlohmann::ordered_json reversed = nlohmann::ordered_json::object();
  for (auto& [key, value] : members) reversed[key] = value;
  // Indents by one space, so the text also differs from both written forms in its white space.
  auto back = read_app_cache_text(reversed.dump(1));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, record);
}

// Any fault makes the whole read fail; there is no partly filled record. A repeated field is found
// at its second key, before the value: the text that stops right after the second "language":
// reports the duplicate and not the early end. A null counts as a first occurrence as well.
TEST(SettingsReader, RefusedTextsFailTheWholeRead) {
  // Number rows that are easy to misread: -0 is taken as the float -0.0, so a u32 field refuses it
  // although a float field accepts it. -9223372036854775809 is below the i64 range and is reported
  // as a floating point number, while 9223372036854775808 is still an integer, only out of range.
  struct Case {
    // At the top level an array is the positional form of the record, so [1,2,3] fails on its
    // first value, where a map belongs. Both an empty array and one of four values report length
    // 4; five values are enough to read.
    std::string text;
    const char* message;  // the start of the failure text
  } cases[] = {
      {"", "EOF while parsing a value"},
      {" \n\t ", "EOF while parsing a value"},
      {"\xEF\xBB\xBF{}", "expected value"},
      {"null", "invalid type: null, expected struct AppCache"},
      {"\"text\"", "invalid type: string"},
      {"42", "invalid type: integer `42`, expected struct AppCache"},
      {"[1,2,3]", "invalid type: integer `1`, expected a map"},
      {"{} {}", "trailing characters"},
      {"{}x", "trailing characters"},
      {"{\"language\":\"en\"", "EOF while parsing an object"},
      {R"({"language":"en","language":"en"})", "duplicate field `language`"},
      {R"({"language":null,"language":"en"})", "duplicate field `language`"},
      {R"({"browser_coords":{},"browser_coords":{}})", "duplicate field `browser_coords`"},
      {R"({"language":"en","language":)", "duplicate field `language`"},
      {R"({"language" "en"})", "expected `:`"},
      {R"({"language":"en" "icon_type":"svg"})", "expected `,` or `}`"},
      {R"({"language":"en",})", "trailing comma"},
      {R"({1:2})", "key must be a string"},
      {R"({"language":nul})", "expected ident"},
      {R"({"language":"a	b"})", "control character"},
      {R"({"x":[1,]})", "trailing comma"},
      {R"({"x":tru})", "expected ident"},
      {R"({"x":"\q"})", "invalid escape"},
      {R"({"x":01})", "invalid number"},
      {R"({"x":1.})", "invalid number"},
      {R"({"x":1e999})", "number out of range"},
      {R"({"x":"\ud800"})", "lone leading surrogate"},
      {R"({"x":"\udc00"})", "lone trailing surrogate"},
      {"{\"x\":\"\xff\"}", "invalid UTF-8"},
      {R"({"overlay_lines":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"overlay_lines":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"overlay_lines":12.0})", "invalid type: floating point `12.0`, expected u32"},
      {R"({"overlay_lines":1e1})", "invalid type: floating point `10.0`, expected u32"},
      {R"({"overlay_lines":-0})", "invalid type: floating point `-0.0`, expected u32"},
      {R"({"overlay_lines":"12"})", "invalid type: string \"12\", expected u32"},
      {R"({"overlay_comment_spacing":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"overlay_comment_spacing":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"enabled_sounds":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"enabled_sounds":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"master_volume":"0.5"})", "invalid type: string \"0.5\", expected f64"},
      {R"({"language":5})", "invalid type: integer `5`, expected a string"},
      {R"({"favorite_games":null})", "invalid type: null, expected a sequence"},
      {R"({"favorite_games":[9223372036854775808]})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"favorite_games":[-9223372036854775809]})", "invalid type: floating point"},
      {R"({"favorite_games":[1.5]})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"favorite_games":[null]})", "invalid type: null, expected i64"},
      {R"({"selected_leagues":null})", "invalid type: null, expected a map"},
      {R"({"selected_leagues":{"A":null}})", "invalid type: null, expected a boolean"},
      {R"({"browser_coords":null})", "invalid type: null, expected a map"},
      {R"({"browser_coords":{"0":1}})", "invalid type: integer `1`, expected a string"},
      {R"({"event_colors":{"goal":null}})", "invalid type: null, expected a string"},
      {R"({"main_window":{"x":10.5,"y":0,"width":1,"height":1}})", "invalid type: floating point `10.5`, expected i32"},
      {R"({"main_window":{"x":1,"y":2,"width":3}})", "missing field `height`"},
      {R"({"main_window":{"x":1,"x":1,"y":2,"width":3,"height":4}})", "duplicate field `x`"},
      {R"({"main_window":{"x":null,"y":2,"width":3,"height":4}})", "invalid type: null, expected i32"},
      {R"({"main_window":[1,2,3]})", "invalid length 3, expected struct MainWindowGeometry with 4 elements"},
      {R"({"main_window":[1,2,3,4,5]})", "trailing characters"},
      {R"({"main_window":"x"})", "invalid type: string \"x\", expected struct MainWindowGeometry"},
      {R"({"momentum_by_slot":{"0":null}})", "invalid type: null, expected struct MomentumSlotData"},
      {R"({"momentum_by_slot":{"0":[1,2,3,4,5,6]}})", "trailing characters"},
      {R"({"momentum_by_slot":{"0":{"zoom":null,"zoom":1}}})", "duplicate field `zoom`"},
      {"{\"commentary_odds_preferences\":{\"k\":" + nested_arrays(126) + "}}", "recursion limit exceeded"},
      {"[]", "invalid length 4, expected struct AppCache with 95 elements"},
      {array_form(4), "invalid length 4, expected struct AppCache with 95 elements"},
      {array_form(96), "trailing characters"},
      {array_form(95).insert(array_form(95).size() - 1, ","), "trailing comma"},
      {"[{},[],null,null,null", "EOF while parsing a list"},
  };
  // A row that reads without an error ends the test at once, since the checks after it need an
  // error text.
  for (const auto& c : cases) {
    auto record = read_app_cache_text(c.text);
    ASSERT_FALSE(record.ok()) << c.text;
    // Only the start is compared, because the message goes on with the position, which the next
    // check looks for.
    EXPECT_THAT(record.error(), StartsWith(c.message)) << c.text;
    EXPECT_THAT(record.error(), HasSubstr(" at line ")) << c.text;
  }
}

}  // namespace
}  // namespace tarvik::settings
