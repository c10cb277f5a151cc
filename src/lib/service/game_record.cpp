/*
 * Turns the service's game rows into `Game` values and back into JSON, both driven by one table
 * that ties each key to a member and a reading rule. `read_games_list` walks the array and calls
 * `read_game` per row; that passes a callback to `read_record`, which hands it the index of a
 * field, and `read_field` reads the value by that table entry. `game_to_json` walks the same table
 * for writing, so the keys read and the keys written cannot drift apart.
 */
#include "service/game_record.hpp"

#include <cmath>
#include <variant>

#include "base/web_url.hpp"
#include "service/number_text.hpp"
#include "service/record_reader.hpp"

namespace tarvik::service {
namespace {

// How a field's value is read.
enum class Rule { Id, Text, Bool, I32, I64, F64, Odds, MatchId };

using Member =
    std::variant<int64_t Game::*, std::optional<std::string> Game::*, std::optional<bool> Game::*,
                 std::optional<int32_t> Game::*, std::optional<int64_t> Game::*, std::optional<double> Game::*>;

struct Field {
  std::string_view key;
  Rule rule;
  Member member;
};

// The position of an entry matters: it is the element index of a row given as an array, so moving
// one changes how such rows are read. The rule must fit the member's type, since a mismatch
// compiles and then makes `std::get` throw in `read_field`. An entry too few also compiles and
// leaves a blank key, while one too many does not compile.
const Field kFields[kGameFieldCount] = {
    {"id", Rule::Id, &Game::id},
    {"ht", Rule::Text, &Game::ht},
    {"at", Rule::Text, &Game::at},
    {"flag", Rule::Text, &Game::flag},
    {"gd", Rule::Text, &Game::gd},
    {"gt", Rule::Text, &Game::gt},
    {"league", Rule::Text, &Game::league},
    {"prio", Rule::I32, &Game::prio},
    {"g_id", Rule::Text, &Game::g_id},
    {"live", Rule::Bool, &Game::live},
    {"has_finished", Rule::Bool, &Game::has_finished},
    {"score_home", Rule::I32, &Game::score_home},
    {"score_away", Rule::I32, &Game::score_away},
    {"ht_score_home", Rule::I32, &Game::ht_score_home},
    {"ht_score_away", Rule::I32, &Game::ht_score_away},
    {"live_clock", Rule::Text, &Game::live_clock},
    {"live_clock_seconds", Rule::I64, &Game::live_clock_seconds},
    {"live_clock_ticking", Rule::Bool, &Game::live_clock_ticking},
    {"live_clock_period", Rule::Text, &Game::live_clock_period},
    {"live_clock_age", Rule::F64, &Game::live_clock_age},
    {"live_last_goal_at", Rule::Text, &Game::live_last_goal_at},
    {"o_h", Rule::Odds, &Game::o_h},
    {"o_d", Rule::Odds, &Game::o_d},
    {"o_a", Rule::Odds, &Game::o_a},
    {"open_h", Rule::Odds, &Game::open_h},
    {"open_d", Rule::Odds, &Game::open_d},
    {"open_a", Rule::Odds, &Game::open_a},
    {"pi_id", Rule::MatchId, &Game::pi_id},
};

constexpr size_t kMinArrayLength = 8;  // `id` to `prio`

// Odds: null, any number, or a text holding a decimal number (surrounding white space removed).
// Text that is not such a number reads as nothing; any other JSON type fails the row.
Result<std::optional<double>> read_odds(JsonPull& in) {
  switch (in.peek_kind()) {
    case JsonKind::Null:
    case JsonKind::Number: return read_optional_f64(in);
    case JsonKind::String: {
      ASSIGN_OR_RETURN(auto text, in.read_string());
      return parse_float_text(trim_unicode_whitespace(text));
    }
    default:
      // Consuming the value first means that a syntax fault inside it is reported instead of the
      // type mismatch.
      RETURN_IF_ERROR(in.skip_value());
      return in.fail("data did not match any variant of untagged enum StringOrF64");
  }
}

// The match id: null, an integer in the signed 64-bit range, or a text of an optional sign and
// ASCII digits only.
Result<std::optional<int64_t>> read_match_id(JsonPull& in) {
  switch (in.peek_kind()) {
    case JsonKind::Null: return read_optional_i64(in);
    case JsonKind::String: {
      ASSIGN_OR_RETURN(auto text, in.read_string());
      auto value = parse_integer_text(text);
      // Unlike the odds, unusable text here fails the row, and with it the whole list.
      if (!value) return in.fail("pi_id: invalid integer string");
      return value;
    }
    case JsonKind::Number: {
      ASSIGN_OR_RETURN(auto number, in.read_number());
      if (number.kind == JsonNumber::Kind::Negative) return std::optional<int64_t>(number.negative_value);
      // The unsigned value is compared before the cast: 9223372036854775807 passes, while
      // 9223372036854775808 falls through to the fault below, as does a fraction such as 12.5.
      if (number.kind == JsonNumber::Kind::Unsigned &&
          number.unsigned_value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::optional<int64_t>(static_cast<int64_t>(number.unsigned_value));
      break;
    }
    default: RETURN_IF_ERROR(in.skip_value()); break;
  }
  return in.fail("data did not match any variant of untagged enum StringOrI64");
}

// Odds share the member type of F64 and the match id that of I64, so the rule, not the variant,
// decides which reader runs.
Status read_field(JsonPull& in, Game& game, const Field& field) {
  switch (field.rule) {
    case Rule::Id: return store(read_i64(in), game.*std::get<int64_t Game::*>(field.member));
    case Rule::Text:
      return store(read_optional_text(in), game.*std::get<std::optional<std::string> Game::*>(field.member));
    case Rule::Bool: return store(read_optional_bool(in), game.*std::get<std::optional<bool> Game::*>(field.member));
    case Rule::I32: return store(read_optional_i32(in), game.*std::get<std::optional<int32_t> Game::*>(field.member));
    case Rule::I64: return store(read_optional_i64(in), game.*std::get<std::optional<int64_t> Game::*>(field.member));
    case Rule::F64: return store(read_optional_f64(in), game.*std::get<std::optional<double> Game::*>(field.member));
    case Rule::Odds: return store(read_odds(in), game.*std::get<std::optional<double> Game::*>(field.member));
    case Rule::MatchId: return store(read_match_id(in), game.*std::get<std::optional<int64_t> Game::*>(field.member));
  }
  return {};
}

template <class T>
nlohmann::json optional_json(const std::optional<T>& value) {
  if (!value) return nullptr;
  // The finite check is compiled for doubles only, because `std::isfinite` has no meaning for
  // text; JSON itself has no form for infinity.
  if constexpr (std::is_same_v<T, double>) {
    if (!std::isfinite(*value)) return nullptr;
  }
  return *value;
}

}  // namespace

const std::vector<std::string_view>& game_keys() {
  // Built once, on the first call. The views point at string literals, so they stay valid for the
  // program's life.
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> out;
    for (const auto& field : kFields) out.push_back(field.key);
    return out;
  }();
  return keys;
}

Result<Game> read_game(JsonPull& in) {
  Game game;
  RecordShape shape{"Game", game_keys(), kMinArrayLength, 0};
  // The keys were taken from the table in order, so the index given for a key is also its table
  // entry.
  RETURN_IF_ERROR(read_record(in, shape, [&](size_t index) { return read_field(in, game, kFields[index]); }));
  return game;
}

Result<std::vector<Game>> read_games_list(std::string_view body) {
  auto invalid = [](const Error& fault) { return make_error("Invalid response: " + fault.message); };
  JsonPull in(body);
  std::vector<Game> games;
  if (auto s = in.begin_array(); !s) return invalid(s.take_error());
  for (bool first = true;; first = false) {
    auto more = in.next_element(first);
    if (!more) return invalid(more.take_error());
    // An empty array ends here at once and gives an empty list, not a fault.
    if (!*more) break;
    auto game = read_game(in);
    if (!game) return invalid(game.take_error());
    games.push_back(std::move(*game));
  }
  if (auto s = in.finish(); !s) return invalid(s.take_error());
  return games;
}

nlohmann::json game_to_json(const Game& game) {
  nlohmann::json row = nlohmann::json::object();
  for (const auto& field : kFields) {
    std::string key(field.key);
    std::visit(
        [&](auto member) {
          using Value = std::remove_cvref_t<decltype(game.*member)>;
          // Only `id` is a plain value; the rest are optional and go through `optional_json`, so
          // the key is present even when the value is null.
          if constexpr (std::is_same_v<Value, int64_t>)
            row[key] = game.*member;
          else
            row[key] = optional_json(game.*member);
        },
        field.member);
  }
  return row;
}

}  // namespace tarvik::service
