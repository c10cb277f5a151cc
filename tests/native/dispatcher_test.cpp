/*
 * Fills the command table with small probe commands and sends calls through it, comparing each
 * answer or error text with the expected one. A probe decodes the argument `v` as one type and
 * hands the value back, so what comes out of `call` shows both the decoding and the error wording.
 * The later tests cover what happens around a handler: a name that matches no command, an answer
 * that comes from a task, an exception that escapes, a lock left by a failed callback, and stores
 * that nothing has written to yet.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/args.hpp"
#include "core/dispatcher.hpp"
#include "test_support.hpp"
#include "commentary_bridge/commentary_state.hpp"
#include "games/game_state.hpp"

namespace tarvik {
namespace {

using platform::BridgeCall;

class DispatcherTest : public testing::CoreFixture {
 protected:
  DispatcherTest() {
    // A probe command per argument type: answers the decoded value.
    auto probe = [](const char* type) {
      // The type is captured as a `std::string` so that the comparisons below compare text; two
      // `const char*` would compare addresses.
      return [type = std::string(type)](App&, const BridgeCall& call) -> Result<Json> {
        Args args(call);
        Json out;
        if (type == "text") out = args.text("v");
        if (type == "int64") out = args.int64("v");
        if (type == "int32") out = args.int32("v");
        if (type == "uint32") out = args.uint32("v");
        if (type == "number") out = args.number("v");
        if (type == "bool") out = args.boolean("v");
        if (type == "value") out = args.value("v");
        if (type == "texts") out = args.texts("v");
        // The optional decoders give an empty optional when there is nothing to read, and the
        // probe turns that into the text "none". A test can then tell "no value" from a JSON null
        // or a real value.
        if (type == "opt_text") out = args.opt_text("v") ? Json(*args.opt_text("v")) : Json("none");
        if (type == "opt_int64") out = args.opt_int64("v") ? Json(*args.opt_int64("v")) : Json("none");
        if (type == "opt_uint64") out = args.opt_uint64("v") ? Json(*args.opt_uint64("v")) : Json("none");
        // A decoder does not throw on bad input: the failure is kept in `args` and has to be asked
        // for once decoding is done. With `v` = -1, `probe_uint32` still assigns something to
        // `out`, but this line returns the error instead.
        if (!args.ok()) return args.error();
        return out;
      };
    };
    for (const char* type : {"text", "int64", "int32", "uint32", "number", "bool", "value", "texts", "opt_text",
                             "opt_int64", "opt_uint64"})
      commands.add(std::string("probe_") + type, CommandKind::Sync, probe(type));
    // Uses the same decoder as `probe_uint32`, so a difference between the two can only come from
    // the command kind.
    commands.add("probe_async", CommandKind::Async, probe("uint32"));
  }
};

struct DecodeCase {
  const char* command;
  Json args;
  // An empty optional is not the same as a JSON null: `probe_value` given null must succeed and
  // answer `Json(nullptr)`.
  std::optional<Json> answer;  // none: rejected
};

TEST_F(DispatcherTest, DecodesArgumentsStrictly) {
  // Many rows sit on either side of a limit: 4294967295 fits u32 and 4294967296 does not, and
  // 9223372036854775808 is one above the i64 maximum. Integers are not taken from fractions, so
  // even 12.0 is rejected, while a number accepts the integer 2. For optional types a missing key
  // and a null both mean "none", yet a value of the wrong type is still an error. Unknown keys are
  // ignored.
  const DecodeCase cases[] = {
      {"probe_text", {{"v", "abc"}}, Json("abc")},
      {"probe_text", {{"v", nullptr}}, std::nullopt},
      {"probe_text", {{"v", 5}}, std::nullopt},
      {"probe_int64", {{"v", 12}}, Json(12)},
      {"probe_int64", {{"v", std::numeric_limits<int64_t>::min()}}, Json(std::numeric_limits<int64_t>::min())},
      {"probe_int64", {{"v", "12"}}, std::nullopt},
      {"probe_int64", {{"v", 12.5}}, std::nullopt},
      {"probe_int64", {{"v", 12.0}}, std::nullopt},
      {"probe_int64", {{"v", 9223372036854775808ULL}}, std::nullopt},
      {"probe_int32", {{"v", -2147483648LL}}, Json(-2147483648LL)},
      {"probe_int32", {{"v", 2147483648LL}}, std::nullopt},
      {"probe_uint32", {{"v", 0}}, Json(0)},
      {"probe_uint32", {{"v", 4294967295LL}}, Json(4294967295LL)},
      {"probe_uint32", {{"v", -1}}, std::nullopt},
      {"probe_uint32", {{"v", 4294967296LL}}, std::nullopt},
      {"probe_number", {{"v", 2}}, Json(2.0)},
      {"probe_number", {{"v", 1.25}}, Json(1.25)},
      {"probe_number", {{"v", "1.25"}}, std::nullopt},
      {"probe_bool", {{"v", true}}, Json(true)},
      {"probe_bool", {{"v", 1}}, std::nullopt},
      {"probe_value", {{"v", nullptr}}, Json(nullptr)},
      {"probe_value", Json::object(), std::nullopt},
      {"probe_texts", {{"v", {"a", "b"}}}, Json({"a", "b"})},
      {"probe_texts", {{"v", {"a", 1}}}, std::nullopt},
      {"probe_opt_text", Json::object(), Json("none")},
      {"probe_opt_text", {{"v", nullptr}}, Json("none")},
      {"probe_opt_text", {{"v", 3}}, std::nullopt},
      {"probe_opt_int64", {{"v", -7}}, Json(-7)},
      {"probe_opt_uint64", {{"v", 18446744073709551615ULL}}, Json(18446744073709551615ULL)},
      {"probe_opt_uint64", {{"v", -1}}, std::nullopt},
      {"probe_text", {{"v", "x"}, {"extra", 1}}, Json("x")},
  };
  for (const auto& c : cases) {
    auto answer = call(c.command, c.args);
    if (c.answer) {
      ASSERT_TRUE(answer.ok()) << c.command << " " << c.args.dump() << ": " << answer.error();
      EXPECT_EQ(*answer, *c.answer) << c.command << " " << c.args.dump();
    } else {
      ASSERT_FALSE(answer.ok()) << c.command << " " << c.args.dump();
      // `rfind(prefix, 0) == 0` tests whether the text starts with the prefix. The cause after it
      // differs from row to row, and the next test pins its wording.
      EXPECT_EQ(answer.error().rfind(std::string("invalid args `v` for command `") + c.command + "`: ", 0), 0u)
          << answer.error();
    }
  }
}

TEST_F(DispatcherTest, NamesTheCauseOfAnArgumentFailure) {
  auto missing = call("probe_int64", Json::object());
  EXPECT_EQ(missing.error(), "invalid args `v` for command `probe_int64`: command probe_int64 missing required key v");
  auto fraction = call("probe_int64", {{"v", 12.5}});
  EXPECT_EQ(fraction.error(),
            "invalid args `v` for command `probe_int64`: invalid type: floating point `12.5`, expected i64");
  auto text = call("probe_int64", {{"v", "12"}});
  EXPECT_EQ(text.error(), "invalid args `v` for command `probe_int64`: invalid type: string \"12\", expected i64");
  EXPECT_EQ(call("probe_text", {{"v", 5}}).error(),
            "invalid args `v` for command `probe_text`: invalid type: integer `5`, expected a string");
  auto range = call("probe_uint32", {{"v", -1}});
  EXPECT_EQ(range.error(), "invalid args `v` for command `probe_uint32`: invalid value: integer `-1`, expected u32");

  // This call is built by hand because it has to be marked as carrying bytes instead of JSON
  // arguments.
  platform::BridgeCall raw;
  raw.name = "probe_text";
  raw.raw_bytes = true;
  // Stays empty until `respond` runs, which separates "never answered" from "answered with an
  // error". The probe is synchronous, so the answer is expected as soon as `handle_bridge_call`
  // returns.
  std::optional<Result<Json>> got;
  raw.respond = [&](Result<Json> r) { got.emplace(std::move(r)); };
  handle_bridge_call(app, commands, std::move(raw));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->error(),
            "invalid args `v` for command `probe_text`: command probe_text expected a value for key v but the IPC "
            "call used a bytes payload");
}

TEST_F(DispatcherTest, UnknownNamesAreNotFound) {
  // Names are matched exactly, with no trimming and no folding of case. The name is put into the
  // message as it came, so the empty one gives "Command  not found" with two spaces.
  for (const char* name : {"DBG_LOG", "dbg_log ", "Dbg_log", "", "x", "no_such_command_with_a_long_name_indeed"}) {
    auto answer = call(name, Json::object());
    ASSERT_FALSE(answer.ok()) << name;
    EXPECT_EQ(answer.error(), std::string("Command ") + name + " not found");
  }
}

TEST_F(DispatcherTest, AsynchronousCommandsAnswerFromTheirTask) {
  // `call` hands back the finished answer for this kind too, so the test needs no waiting of its
  // own.
  EXPECT_EQ(*call("probe_async", {{"v", 7}}), Json(7));
  auto rejected = call("probe_async", {{"v", -7}});
  EXPECT_EQ(rejected.error(), "invalid args `v` for command `probe_async`: invalid value: integer `-7`, expected u32");
}

TEST_F(DispatcherTest, AnEscapingFailureBecomesAnErrorAnswer) {
  commands.add("probe_throw", CommandKind::Sync,
               [](App&, const BridgeCall&) -> Result<Json> { throw std::runtime_error("boom"); });
  auto answer = call("probe_throw", Json::object());
  ASSERT_FALSE(answer.ok());
  // The text of the exception is the whole error; no prefix with the command name is added.
  EXPECT_EQ(answer.error(), "boom");
}

TEST_F(DispatcherTest, PoisonedLocksAnswerTheirText) {
  Guarded<int> value{1};
  // The exception reaches the caller of `with`, but the guard remembers it: the next `with`
  // answers an error even though its own callback would succeed.
  EXPECT_THROW((void)value.with([](int&) { throw std::runtime_error("inside"); }), std::runtime_error);
  auto after = value.with([](int& v) { return v; });
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), "poisoned lock: another task failed inside");
}

TEST_F(DispatcherTest, SharedStoresStartEmpty) {
  EXPECT_EQ(lookup_json_by_game(state.get<games::GameOddsStore>(), 12), Json(nullptr));
  EXPECT_EQ(lookup_json_by_game(state.get<commentary::CommentaryStore>(), -1), Json(nullptr));
  (void)state.get<games::GameOddsStore>().values.with([](auto& m) { m[12] = Json{{"o_h", "1.5"}}; });
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(lookup_json_by_game(state.get<games::GameOddsStore>(), 12), (Json{{"o_h", "1.5"}}));
}

}  // namespace
}  // namespace tarvik
