// The settings record's two text forms: the golden file form of the default record, the float,
// integer and string forms, the layout, and round trips of random records through both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/float_text.hpp"
#include "settings/app_cache_json.hpp"
#include "settings/app_cache_reader.hpp"
#include "settings_test_support.hpp"

namespace tarvik::settings {
namespace {

// Any change to the field list, the field order or a default value changes this text, so the
// golden file has to change with it.
TEST(SettingsForms, DefaultRecordMatchesTheGoldenFileByteForByte) {
  auto golden = testing::read_file_bytes(std::string(TARVIK_SOURCE_DIR) + "/tests/native/data/default_settings.json");
  ASSERT_TRUE(golden.has_value());
  std::string pretty = app_cache_to_json_pretty(app_cache_default());
  EXPECT_EQ(pretty, *golden);
  // One line for each of the 95 fields plus the two braces gives 97 lines and so 96 line breaks.
  // The count holds because empty maps and lists stay on one line.
  EXPECT_EQ(std::count(pretty.begin(), pretty.end(), '\n'), 96);  // 97 lines, none after the brace

  std::string compact = app_cache_to_json_compact(app_cache_default());
  // Works as a check only because no default value contains a blank; a text value with a space
  // would keep it in the compact form as well.
  EXPECT_EQ(compact.find_first_of(" \n\t"), std::string::npos);
  // Together with the check of the end, this pins the order of the fields and shows that absent
  // values are written as null and not left out.
  EXPECT_EQ(compact.rfind("{\"selected_leagues\":{},\"favorite_games\":[],\"saved_username\":null", 0), 0u);
  EXPECT_TRUE(compact.ends_with(",\"iso_auto_width\":null,\"main_zoom\":null}"));

  auto back = read_app_cache_text(pretty);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, app_cache_default());
}

TEST(SettingsForms, FloatsUseTheShortestDecimalWithAPlainOrExponentLayout) {
  // The rows around the limits matter most: 1e15 is written out in full but 1e16 gets an exponent,
  // and 1e-5 is written out but 1e-6 is not. Whole numbers keep ".0", and a positive exponent has
  // its plus sign.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.7, "0.7"},
      {1.0, "1.0"},
      {2.5, "2.5"},
      {0.2, "0.2"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1000000000000000.0"},
      {9.5e15, "9500000000000000.0"},
      {1e16, "1e+16"},
      {1.5e20, "1.5e+20"},
      {1e21, "1e+21"},
      {1e-5, "0.00001"},
      {1.25e-5, "0.0000125"},
      {1e-6, "1e-6"},
      {-1.5e-7, "-1.5e-7"},
      {123456.789, "123456.789"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(float_text(c.value), c.text);
    AppCache record;
    record.master_volume = c.value;
    // The same value also goes through a whole record, so the reader must turn each of these texts
    // back into the identical double.
    auto back = read_app_cache_text(app_cache_to_json_pretty(record));
    ASSERT_TRUE(back.ok()) << c.text << ": " << back.error();
    ASSERT_TRUE(back->master_volume.has_value());
    // -0.0 == 0.0 is true, so the equality below would not notice a lost sign.
    EXPECT_EQ(std::signbit(*back->master_volume), std::signbit(c.value)) << c.text;
    EXPECT_EQ(*back->master_volume, c.value) << c.text;
  }
}

TEST(SettingsForms, FloatsThatAreNotFiniteAreWrittenAsNullAndReadBackAbsent) {
  AppCache record;
  record.main_zoom = std::numeric_limits<double>::infinity();
  record.master_volume = std::numeric_limits<double>::quiet_NaN();
  // Also tried inside a map entry, where the null belongs to a member of a nested record.
  record.momentum_by_slot["2"].zoom = -std::numeric_limits<double>::infinity();
  std::string pretty = app_cache_to_json_pretty(record);
  EXPECT_NE(pretty.find("\"main_zoom\": null"), std::string::npos);
  EXPECT_NE(pretty.find("\"master_volume\": null"), std::string::npos);
  auto back = read_app_cache_text(pretty);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_FALSE(back->main_zoom.has_value());
  EXPECT_FALSE(back->master_volume.has_value());
  // The entry itself survives: "2" is still in the map, with all its members absent.
  EXPECT_EQ(back->momentum_by_slot.at("2"), MomentumSlotData{});
}

TEST(SettingsForms, StringsEscapeOnlyQuotesBackslashesAndControls) {
  AppCache record;
  // Mixes characters with a short escape, controls without one, and characters that need none:
  // 0x7f, the slash and the UTF-8 bytes.
  record.saved_password = std::string("a\"b\\c\td\x1b\x7f/\x01\b\f\n\r") + "\xC3\xA9";
  record.selected_leagues["Brasileir\xC3\xA3o"] = true;
  std::string compact = app_cache_to_json_compact(record);
  EXPECT_NE(compact.find(R"("saved_password":"a\"b\\c\td\u001b)"
                         "\x7f"
                         R"(/\u0001\b\f\n\r)"
                         "\xC3\xA9\""),
            std::string::npos)
      << compact;
  // Map keys follow the same rule as values.
  EXPECT_NE(compact.find("\"Brasileir\xC3\xA3o\":true"), std::string::npos);
  auto back = read_app_cache_text(compact);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->saved_password, record.saved_password);
}

TEST(SettingsForms, NestedRecordsAndMapsAreLaidOutTwoSpacesPerLevel) {
  AppCache record;
  record.main_window = MainWindowGeometry{100, 50, 1200, 800};
  record.browser_widths["3"] = 360;
  record.favorite_games = {7, -2};
  record.momentum_by_slot["1"].zoom = 1.25;
  // "z" is given before "a", but the expected text has "a" first, because Json keeps its object
  // members sorted. The 2.0 must stay a float and not become 2.
  record.commentary_odds_preferences = JsonMap{{"b", Json{{"z", 1}, {"a", Json::array({true, nullptr, 2.0})}}}};
  std::string pretty = app_cache_to_json_pretty(record);
  // Each excerpt starts at a line break and ends after the comma, so both the exact indentation
  // and the separator are compared.
  for (const char* excerpt : {
           "\n  \"main_window\": {\n    \"x\": 100,\n    \"y\": 50,\n    \"width\": 1200,\n    \"height\": 800\n  },\n",
           "\n  \"browser_widths\": {\n    \"3\": 360\n  },\n",
           "\n  \"favorite_games\": [\n    7,\n    -2\n  ],\n",
           "\n  \"momentum_by_slot\": {\n    \"1\": {\n      \"x\": null,\n      \"y\": null,\n      \"width\": null,\n"
           "      \"height\": null,\n      \"zoom\": 1.25\n    }\n  },\n",
           "\n  \"commentary_odds_preferences\": {\n    \"b\": {\n      \"a\": [\n        true,\n        null,\n"
           "        2.0\n      ],\n      \"z\": 1\n    }\n  },\n",
       })
    EXPECT_NE(pretty.find(excerpt), std::string::npos) << excerpt;
  EXPECT_EQ(pretty.find('\r'), std::string::npos);
  EXPECT_EQ(pretty.back(), '}');
}

// ---- round trips of random records -------------------------------------------------------------

class RandomRecords {
 public:
  // One generator feeds every draw, so the same seed gives the same run of records with the same
  // library. One more draw anywhere shifts all the values after it.
  explicit RandomRecords(uint32_t seed) : rng_(seed) {}

  AppCache record() {
    AppCache r;
// Expands to one fill call per field of the settings list, so a new field is covered without a
// change here. If its type has no fill overload, the code does not compile.
#define TARVIK_RANDOM_FIELD(name, type, rule) fill(r.name);
    TARVIK_SETTINGS_FIELDS(TARVIK_RANDOM_FIELD)
#undef TARVIK_RANDOM_FIELD
    return r;
  }

 private:
  // Draws from 0 to 99, so chance(30) is true for the 30 values 0 to 29.
  bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(rng_) < percent; }
  // The upper bound is included: count(8) gives 0 to 8, which is why a vector index needs size() -
  // 1.
  size_t count(size_t max) { return std::uniform_int_distribution<size_t>(0, max)(rng_); }

  std::string text() {
    static const std::vector<std::string> pieces = {"a",
                                                    "Z",
                                                    "0",
                                                    " ",
                                                    "\"",
                                                    "\\",
                                                    "/",
                                                    "\t",
                                                    "\n",
                                                    "\x01",
                                                    "\x1f",
                                                    "\x7f",
                                                    "\xC3\xA9",
                                                    "\xE2\x82\xAC",
                                                    "\xF0\x9F\x8E\xAF",
                                                    "#1a2b3c"};
    std::string out;
    // Pieces are added whole, so multi-byte characters are never cut and the text stays valid
    // UTF-8, which the reader insists on.
    for (size_t i = count(8); i > 0; --i) out += pieces[count(pieces.size() - 1)];
    return out;
  }
  double number() {
    switch (count(4)) {
      case 0: return std::uniform_real_distribution<double>(-10, 10)(rng_);
      case 1: return -0.0;
      case 2:
        // The exponent runs from -1000 to 1000, which gives very small and very large values that
        // a uniform range would hardly ever hit.
        return std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(rng_), static_cast<int>(count(2000)) - 1000);
      // Whole numbers held as doubles: they must be written with ".0", or they would come back as
      // integers.
      case 3: return static_cast<double>(std::uniform_int_distribution<int64_t>(-1000000, 1000000)(rng_));
      default: {
        // Any finite bit pattern.
        for (;;) {
          // Random bits can also form an infinity or a NaN. Those are drawn again, since they are
          // written as null and could not come back equal.
          uint64_t bits = std::uniform_int_distribution<uint64_t>()(rng_);
          double d;
          std::memcpy(&d, &bits, sizeof d);
          if (std::isfinite(d)) return d;
        }
      }
    }
  }
  Json json(int depth) {
    // Below depth 4 the draw can also give 5 or 6, an array or an object. From depth 4 on only
    // scalars are left, which ends the recursion far from the reader's nesting limit.
    switch (count(depth > 3 ? 4 : 6)) {
      case 0: return nullptr;
      case 1: return chance(50);
      // The distribution alone gives 0 to the maximum. Setting the top bit makes each value
      // negative, and the unsigned case below covers the others.
      case 2: return std::uniform_int_distribution<int64_t>()(rng_) | std::numeric_limits<int64_t>::min();  // negative
      case 3: return std::uniform_int_distribution<uint64_t>()(rng_);
      case 4: return chance(50) ? Json(number()) : Json(text());
      case 5: {
        Json a = Json::array();
        for (size_t i = count(3); i > 0; --i) a.push_back(json(depth + 1));
        return a;
      }
      default: {
        Json o = Json::object();
        // Two equal keys, such as two empty texts, fall on the same member, so the object may end
        // up smaller than the number drawn.
        for (size_t i = count(3); i > 0; --i) o[text()] = json(depth + 1);
        return o;
      }
    }
  }

  void fill(bool& v) { v = chance(50); }
  void fill(std::string& v) { v = text(); }
  void fill(uint32_t& v) { v = std::uniform_int_distribution<uint32_t>()(rng_); }
  // The lower bound must be given, because the default is 0 and negative numbers would never be
  // tried. The upper bound defaults to the maximum of the type.
  void fill(int32_t& v) { v = std::uniform_int_distribution<int32_t>(std::numeric_limits<int32_t>::min())(rng_); }
  void fill(int64_t& v) { v = std::uniform_int_distribution<int64_t>(std::numeric_limits<int64_t>::min())(rng_); }
  void fill(double& v) { v = number(); }
  void fill(Json& v) { v = json(0); }
  void fill(MainWindowGeometry& g) {
    fill(g.x);
    fill(g.y);
    fill(g.width);
    fill(g.height);
  }
  void fill(MomentumSlotData& m) {
    fill(m.x);
    fill(m.y);
    fill(m.width);
    fill(m.height);
    fill(m.zoom);
  }
  // Absent in about 30 of 100 cases. Otherwise the overload for the inner type does the work, so
  // optional maps and optional records need no code of their own.
  template <class T>
  void fill(std::optional<T>& v) {
    if (chance(30)) {
      v.reset();
      return;
    }
    T value{};
    fill(value);
    v = std::move(value);
  }
  void fill(IdList& list) {
    list.clear();
    for (size_t i = count(5); i > 0; --i) {
      int64_t id;
      fill(id);
      list.push_back(id);
    }
  }
  // Half of the keys are numbers from 0 to 31, like the slot keys, and half are free text that
  // needs escaping. A repeated key is filled again, which replaces its earlier value.
  template <class V>
  void fill(std::map<std::string, V>& map) {
    map.clear();
    for (size_t i = count(4); i > 0; --i) fill(map[chance(50) ? std::to_string(count(31)) : text()]);
  }

  std::mt19937_64 rng_;
};

TEST(SettingsForms, RandomRecordsRoundTripThroughBothForms) {
  RandomRecords random(20240613);
  // The records come from one generator in turn, so a failure in a late round needs the earlier
  // rounds to be reproduced.
  for (int i = 0; i < 300; ++i) {
    AppCache record = random.record();
    std::string pretty = app_cache_to_json_pretty(record);
    std::string compact = app_cache_to_json_compact(record);
    auto from_pretty = read_app_cache_text(pretty);
    auto from_compact = read_app_cache_text(compact);
    ASSERT_TRUE(from_pretty.ok()) << from_pretty.error() << "\n" << pretty;
    ASSERT_TRUE(from_compact.ok()) << from_compact.error() << "\n" << compact;
    EXPECT_EQ(*from_pretty, record) << pretty;
    EXPECT_EQ(*from_compact, record) << compact;
    // Same text again: catches what equality hides (the sign of zero, integers turned into floats).
    EXPECT_EQ(app_cache_to_json_pretty(*from_pretty), pretty);
    EXPECT_EQ(app_cache_to_json_compact(*from_compact), compact);
  }
}

}  // namespace
}  // namespace tarvik::settings
