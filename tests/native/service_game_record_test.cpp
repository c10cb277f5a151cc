/*
 * Feeds reply bodies straight to interpret_games_reply, with no network, and checks the JSON built
 * for the page or the error text. Single-field rules are tabled as one member, its expected value
 * and its fault, and run through a shared checker that places the member in a row with id 1. Fault
 * texts carry a line and column, so they fix where reading stops as well as why. Later tests cover
 * the list's shape, rows written as arrays, the effect of one bad row, and replies with other
 * statuses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "service/game_record.hpp"
#include "service/games_reply.hpp"

namespace tarvik::service {
namespace {

using nlohmann::json;
using ::testing::StartsWith;

// The games-list answer for a 200 reply with this body.
Result<json> list(const std::string& body) { return interpret_games_reply(200, body); }

// The page's row for a one-row list whose row is {"id": 1, <member>}; or the failure.
Result<json> row_with(const std::string& member) {
  // The id is there because a row without one fails. The member is pasted in as raw JSON: "ht":"A"
  // gives [{"id":1,"ht":"A"}].
  auto answer = list("[{\"id\":1," + member + "}]");
  // The error text is passed on unchanged so that callers can compare it with the fault they
  // expect.
  if (!answer) return answer.take_error();
  return (*answer)["games"][0];
}

// The odds come in several forms in one row: 1.85, "3.40", 4, " 2.10 ", null and "". The page gets
// plain numbers, or null for the last two.
TEST(ServiceGameRecord, AFullRowReachesThePageWithAllItsKeys) {
  const std::string body = R"([{
    "id": 9007, "ht": "Arsenal", "at": "Chelsea", "flag": "england", "gd": "2024-03-09", "gt": "17:30",
    "league": "Premier League", "prio": 3, "g_id": "OB_EV123", "live": true, "has_finished": false,
    "score_home": 2, "score_away": 1, "ht_score_home": 1, "ht_score_away": 0, "live_clock": "77:09",
    "live_clock_seconds": 4629, "live_clock_ticking": true, "live_clock_period": "2H", "live_clock_age": 1.25,
    "live_last_goal_at": "2024-03-09T18:55:00Z", "o_h": 1.85, "o_d": "3.40", "o_a": 4,
    "open_h": " 2.10 ", "open_d": null, "open_a": "", "pi_id": "+48213377"
  }])";
  auto answer = list(body);
  ASSERT_TRUE(answer.ok()) << answer.error();
  json expected_row = {{"id", 9007},
                       {"ht", "Arsenal"},
                       {"at", "Chelsea"},
                       {"flag", "england"},
                       {"gd", "2024-03-09"},
                       {"gt", "17:30"},
                       {"league", "Premier League"},
                       {"prio", 3},
                       {"g_id", "OB_EV123"},
                       {"live", true},
                       {"has_finished", false},
                       {"score_home", 2},
                       {"score_away", 1},
                       {"ht_score_home", 1},
                       {"ht_score_away", 0},
                       {"live_clock", "77:09"},
                       {"live_clock_seconds", 4629},
                       {"live_clock_ticking", true},
                       {"live_clock_period", "2H"},
                       {"live_clock_age", 1.25},
                       {"live_last_goal_at", "2024-03-09T18:55:00Z"},
                       {"o_h", 1.85},
                       {"o_d", 3.4},
                       {"o_a", 4.0},
                       {"open_h", 2.1},
                       {"open_d", nullptr},
                       {"open_a", nullptr},
                       {"pi_id", 48213377}};
  EXPECT_EQ(*answer, (json{{"games", json::array({expected_row})}, {"total", 1}, {"limit", 1000}, {"offset", 0}}));
  // JSON equality treats 4 and 4.0 as the same, so the comparison above cannot show which kind of
  // number was written; the types are checked here.
  EXPECT_TRUE((*answer)["games"][0]["o_a"].is_number_float());
  EXPECT_TRUE((*answer)["games"][0]["pi_id"].is_number_integer());
  EXPECT_EQ(game_keys().size(), kGameFieldCount);
}

TEST(ServiceGameRecord, AMissingFieldIsWrittenAsNull) {
  auto row = row_with("\"ht\":\"A\"");
  ASSERT_TRUE(row.ok()) << row.error();
  // Checked before the loop, because operator[] on this non-const object adds a null for an absent
  // key, so an absent field would look like a null one.
  ASSERT_EQ(row->size(), kGameFieldCount);
  for (auto key : game_keys()) {
    std::string name(key);
    // These two were given in the row; the other fields have to be null.
    if (name == "id" || name == "ht") continue;
    EXPECT_TRUE((*row)[name].is_null()) << name;
  }
}

// An empty fault with a null value means that the field is accepted and the page gets null. With a
// fault set, the value is not looked at.
struct FieldCase {
  std::string member;  // "key": value
  json value;          // the value the page receives (when `fault` is empty)
  std::string fault;   // the description that fails the list
};

void check_field_cases(const std::vector<FieldCase>& cases) {
  for (const auto& c : cases) {
    auto row = row_with(c.member);
    // Takes the key from between the first two quotes: in "o_h": 1.85 the second quote is at index
    // 4, so three characters from index 1 give o_h.
    std::string key = c.member.substr(1, c.member.find('"', 1) - 1);
    if (c.fault.empty()) {
      ASSERT_TRUE(row.ok()) << c.member << ": " << row.error();
      EXPECT_EQ((*row)[key], c.value) << c.member;
    } else {
      ASSERT_FALSE(row.ok()) << c.member;
      // Matched only up to the column number, which changes with the length of the member.
      EXPECT_THAT(row.error(), StartsWith("Invalid response: " + c.fault + " at line 1 column ")) << c.member;
    }
  }
}

TEST(ServiceGameRecord, OddsTakeANumberOrANumericText) {
  // This fault is for values that are neither number, text nor null. Text that does not read as a
  // number is milder: "1,85" gives null and the list still succeeds. Text that reads as infinity
  // or overflows to it, such as "1e999", ends as null too.
  const std::string odds_enum = "data did not match any variant of untagged enum StringOrF64";
  check_field_cases({
      {R"("o_h": 1.85)", 1.85, ""},
      {R"("o_h": 2)", 2.0, ""},
      {R"("o_h": null)", nullptr, ""},
      {R"("o_h": " 1.85 ")", 1.85, ""},
      {"\"o_h\": \"\\u00a01.85\\u2003\"", 1.85, ""},  // Unicode white space around the number
      {R"("o_h": "+1e3")", 1000.0, ""},
      {R"("o_h": ".5")", 0.5, ""},
      {R"("o_h": "5.")", 5.0, ""},
      {R"("o_h": "")", nullptr, ""},
      {R"("o_h": "   ")", nullptr, ""},
      {R"("o_h": "1,85")", nullptr, ""},
      {R"("o_h": "1.85x")", nullptr, ""},
      {R"("o_h": "-")", nullptr, ""},
      {R"("o_h": "1.2.3")", nullptr, ""},
      {R"("o_h": "nan")", nullptr, ""},  // read, then written as null
      {R"("o_h": "-Infinity")", nullptr, ""},
      {R"("o_h": "1e999")", nullptr, ""},
      {R"("o_h": true)", nullptr, odds_enum},
      {R"("open_a": [1.5])", nullptr, odds_enum},
      {R"("o_d": {"v": 1.5})", nullptr, odds_enum},
  });
}

TEST(ServiceGameRecord, TheMatchIdTakesAnIntegerOrAnIntegerText) {
  // Two different faults: id_enum for a JSON value of the wrong kind, and bad_text for text that
  // is not a whole 64-bit integer. Unlike the odds, unreadable text fails the list here, and
  // spaces are not trimmed. 9223372036854775808 is one above the largest value and fails in both
  // forms, each with its own message.
  const std::string id_enum = "data did not match any variant of untagged enum StringOrI64";
  const std::string bad_text = "pi_id: invalid integer string";
  check_field_cases({
      {R"("pi_id": 48213377)", 48213377, ""},
      {R"("pi_id": -5)", -5, ""},
      {R"("pi_id": null)", nullptr, ""},
      {R"("pi_id": "+42")", 42, ""},
      {R"("pi_id": "007")", 7, ""},
      {R"("pi_id": "-9223372036854775808")", INT64_MIN, ""},
      {R"("pi_id": "9223372036854775808")", nullptr, bad_text},
      {R"("pi_id": "")", nullptr, bad_text},
      {R"("pi_id": " 1")", nullptr, bad_text},
      {R"("pi_id": "1.0")", nullptr, bad_text},
      {R"("pi_id": "+")", nullptr, bad_text},
      {R"("pi_id": "+-1")", nullptr, bad_text},
      {R"("pi_id": 1.5)", nullptr, id_enum},
      {R"("pi_id": 1e3)", nullptr, id_enum},
      {R"("pi_id": 9223372036854775808)", nullptr, id_enum},
      {R"("pi_id": false)", nullptr, id_enum},
      {R"("pi_id": [])", nullptr, id_enum},
  });
}

// No conversion between text and numbers, and no fraction for an integer field, not even 1.0. The
// one widening is an integer for a floating-point field: live_clock_age 3 arrives as 3.0. Null is
// accepted for prio, and the integer limits are tried at the edge and one past it.
TEST(ServiceGameRecord, OtherFieldsAreStrict) {
  check_field_cases({
      {R"("score_home": -2147483648)", INT32_MIN, ""},
      {R"("score_home": 1.0)", nullptr, "invalid type: floating point `1.0`, expected i32"},
      {R"("score_home": "1")", nullptr, "invalid type: string \"1\", expected i32"},
      {R"("score_away": 2147483648)", nullptr, "invalid value: integer `2147483648`, expected i32"},
      {R"("prio": null)", nullptr, ""},
      {R"("live": 1)", nullptr, "invalid type: integer `1`, expected a boolean"},
      {R"("has_finished": "false")", nullptr, "invalid type: string \"false\", expected a boolean"},
      {R"("ht": 5)", nullptr, "invalid type: integer `5`, expected a string"},
      {R"("at": {"name": "x"})", nullptr, "invalid type: map, expected a string"},
      {R"("live_clock_seconds": 9223372036854775807)", INT64_MAX, ""},
      {R"("live_clock_seconds": 9223372036854775808)", nullptr,
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"("live_clock_age": 3)", 3.0, ""},
      {R"("live_clock_age": "3")", nullptr, "invalid type: string \"3\", expected f64"},
      {R"("ht": "<img src=x onerror=alert(1)>")", "<img src=x onerror=alert(1)>", ""},
  });
}

TEST(ServiceGameRecord, TheListAndItsRowsHaveOneShape) {
  // Unknown keys are skipped even when repeated, but a known key may appear only once, and "ID"
  // does not count as "id". A row may also be an array: eight leading values are enough, seven are
  // not.
  struct Case {
    std::string body;
    std::string fault;  // empty: the list reads
  } cases[] = {
      {"[]", ""},
      {" [ ] \n", ""},
      {R"([{"id": 1, "extra": {"deep": [1, {"x": null}]}, "extra": 2}])", ""},
      {R"([{"id": 1, "ID": "other key"}])", ""},
      {R"([[1, "H", "A", "gb", "2024-01-01", "15:00", "L", 3]])", ""},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"<!DOCTYPE html><html></html>", "expected value at line 1 column 1"},
      {R"({"games": []})", "invalid type: map, expected a sequence at line 1 column 1"},
      {"[] []", "trailing characters at line 1 column 4"},
      {R"([{"id": 1}, {"id": 2})", "EOF while parsing a list at line 1 column 21"},
      {R"([{"ht": "A"}])", "missing field `id` at line 1 column 12"},
      {R"([{"id": 1, "id": 2}])", "duplicate field `id` at line 1 column 16"},
      {R"([{"id": 1, "ht": "A", "ht": "B"}])", "duplicate field `ht` at line 1 column 27"},
      {R"([{"id": null}])", "invalid type: null, expected i64 at line 1 column 12"},
      {R"(["game"])", "invalid type: string \"game\", expected struct Game at line 1 column 7"},
      {"[null]", "invalid type: null, expected struct Game at line 1 column 5"},
      {R"([[1, "H", "A", "gb", "d", "t", "L"]])",
       "invalid length 7, expected struct Game with 28 elements at line 1 column 35"},
  };
  for (const auto& c : cases) {
    auto answer = list(c.body);
    if (c.fault.empty()) {
      EXPECT_TRUE(answer.ok()) << c.body << ": " << answer.error();
    } else {
      ASSERT_FALSE(answer.ok()) << c.body;
      // Compared in full, column included. In [{"ht": "A"}] the missing id is noticed at the
      // closing brace, the 12th character; in [] [] the second list starts at column 4.
      EXPECT_EQ(answer.error(), "Invalid response: " + c.fault) << c.body;
    }
  }
}

TEST(ServiceGameRecord, TheArrayFormReadsEachValueByItsFieldsRule) {
  // Position alone decides the field here: index 15 is live_clock, 21 is o_h and 27 is pi_id. The
  // comma inside "HT, 45:00" belongs to the text and does not shift the values after it.
  json values = json::array(
      {5, "H",         "A",  "es",  "2024-01-01", "20:00", "La Liga", 1,     "OB_1", true,    false,   1,  0,   0,
       0, "HT, 45:00", 2700, false, "HT",         0.5,     nullptr,   "2.5", 3.1,    " 2.9 ", nullptr, "", "x", "-17"});
  ASSERT_EQ(values.size(), kGameFieldCount);
  auto answer = list("[" + values.dump() + "]");
  ASSERT_TRUE(answer.ok()) << answer.error();
  const json& row = (*answer)["games"][0];
  EXPECT_EQ(row["id"], 5);
  EXPECT_EQ(row["live_clock"], "HT, 45:00");
  EXPECT_EQ(row["o_h"], 2.5);
  EXPECT_EQ(row["o_a"], 2.9);
  // An empty text and "x" both become null, by the same odds rule as in the keyed form.
  EXPECT_TRUE(row["open_d"].is_null());
  EXPECT_TRUE(row["open_a"].is_null());
  EXPECT_EQ(row["pi_id"], -17);

  // One value more than there are fields, 29 instead of 28, is refused rather than ignored.
  values.push_back(1);
  auto too_long = list("[" + values.dump() + "]");
  ASSERT_FALSE(too_long.ok());
  EXPECT_THAT(too_long.error(),
              StartsWith("Invalid response: invalid length 29, expected struct Game with 28 elements"));
  // The eighth value is prio, which takes no text in this form either.
  EXPECT_THAT(list(R"([[1, "H", "A", "gb", "d", "t", "L", "3"]])").error(),
              StartsWith("Invalid response: invalid type: string \"3\", expected i32"));
}

TEST(ServiceGameRecord, OneBadRowFailsTheWholeList) {
  std::string body = "[";
  // Each row ends with a comma, so the body stays open and both the good and the bad last row can
  // complete it.
  for (int i = 1; i <= 999; ++i) body += "{\"id\":" + std::to_string(i) + ",\"ht\":\"Home\",\"o_h\":\"1.5\"},";
  auto good = list(body + "{\"id\":1000}]");
  ASSERT_TRUE(good.ok()) << good.error();
  EXPECT_EQ((*good)["total"], 1000);
  EXPECT_EQ((*good)["games"].size(), 1000u);
  // Rows keep their order: index 998 holds the 999th row.
  EXPECT_EQ((*good)["games"][998]["id"], 999);

  // The 999 rows in front are the ones that were just accepted, so the failure comes from the last
  // row alone and no partial list is returned.
  auto bad = list(body + "{\"ht\":\"no id\"}]");
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(bad.error(), StartsWith("Invalid response: missing field `id` at line 1 column "));
}

TEST(ServiceGameRecord, AnotherStatusAnswersTheServicesErrorText) {
  // Only a text under the top-level "error" key is used. An empty one is passed on as it is, and
  // of two the last wins, whereas a repeated key in a game row is a fault. A number there, a body
  // that is not an object, or trailing characters lead to the fixed text.
  struct Case {
    long status;
    std::string body;
    std::string error;
  } cases[] = {
      {401, R"({"error": "Session expired"})", "Session expired"},
      {500, R"({"error": ""})", ""},
      {403, R"({"error": "<b>Banned</b>"})", "<b>Banned</b>"},
      {401, R"({"error": "a", "error": "b"})", "b"},
      {404, R"({"detail": {"error": "x"}, "error": "Not here"})", "Not here"},
      {502, "<html><body>Bad gateway</body></html>", "Failed to fetch games"},
      {401, R"({"error": 5})", "Failed to fetch games"},
      {401, R"({"message": "x"})", "Failed to fetch games"},
      {401, R"(["error"])", "Failed to fetch games"},
      {401, R"({"error": "a"} trailing)", "Failed to fetch games"},
      {503, "", "Failed to fetch games"},
      {302, "", "Failed to fetch games"},
      {199, "[]", "Failed to fetch games"},
  };
  for (const auto& c : cases) {
    auto answer = interpret_games_reply(c.status, c.body);
    ASSERT_FALSE(answer.ok()) << c.body;
    EXPECT_EQ(answer.error(), c.error) << c.status << " " << c.body;
  }
  // The status range is checked at its edges: 199 above fails with a valid empty list, while 299
  // accepts the same body.
  EXPECT_TRUE(interpret_games_reply(299, "[]").ok());
  EXPECT_TRUE(interpret_games_reply(204, "[]").ok());
}

}  // namespace
}  // namespace tarvik::service
