#include <gtest/gtest.h>

#include "commentary_bridge/commentary_delivery.hpp"
#include "core/dispatcher.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

class CommentaryCommandsTest : public testing::CoreFixture {
 protected:
  CommentaryCommandsTest() { main = platform.add_window("main", "tarvik://app/main.html"); }

  Result<Json> push(Json payload, const std::string& label = "main",
                    const std::string& url = "tarvik://app/main.html") {
    return call("push_commentary", {{"payload", std::move(payload)}}, label, url);
  }
  Json latest(GameId id) { return *call("get_latest_commentary", {{"gameId", id}}); }

  std::shared_ptr<platform::fake::FakeWindow> main;
};

TEST(CommentaryGameIdRule, OnlyIntegersWithinSignedSixtyFourBitsAreGameIds) {
  struct Case {
    const char* json;
    std::optional<GameId> id;
  };
  const Case cases[] = {
      {R"({"gameId":42,"commentaries":[]})", 42},
      {R"({"gameId":-3})", -3},
      {R"({"gameId":9223372036854775807})", INT64_MAX},
      {R"({"gameId":-9223372036854775808})", INT64_MIN},
      {R"({"gameId":18446744073709551615})", std::nullopt},
      {R"({"gameId":9223372036854775808})", std::nullopt},
      {R"({"gameId":"42"})", std::nullopt},
      {R"({"gameId":42.0})", std::nullopt},
      {R"({"gameId":5e0})", std::nullopt},
      {R"({"gameId":null})", std::nullopt},
      {R"({"teams":[]})", std::nullopt},
      {R"([{"gameId":42}])", std::nullopt},
      {R"("text")", std::nullopt},
      {"5", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commentary::delivery_game_id(Json::parse(c.json)), c.id) << c.json;
  }
  EXPECT_EQ(commentary::commentary_event_name(-3), "commentary-items--3");
  EXPECT_EQ(commentary::commentary_event_name(std::nullopt), "commentary-items");
}

TEST_F(CommentaryCommandsTest, ADeliveryIsKeptAndAnnouncedWhole) {
  const Json delivery = {{"gameId", 42}, {"commentaries", Json::array()}, {"teams", {"A", "B"}}};
  EXPECT_EQ(*push(delivery), Json(nullptr));
  EXPECT_EQ(latest(42), delivery);
  ASSERT_EQ(main->events.size(), 1u);
  EXPECT_EQ(main->events[0].first, "commentary-items-42");
  EXPECT_EQ(main->events[0].second, delivery);

  EXPECT_EQ(*push({{"gameId", -3}}), Json(nullptr));
  EXPECT_EQ(latest(-3), (Json{{"gameId", -3}}));
  EXPECT_EQ(main->events.back().first, "commentary-items--3");
}

TEST_F(CommentaryCommandsTest, DeliveriesWithoutAGameIdAreOnlyAnnounced) {
  const Json deliveries[] = {Json{{"gameId", "42"}},
                             Json{{"gameId", nullptr}},
                             Json{{"teams", Json::array()}},
                             Json::parse(R"({"gameId":18446744073709551615})"),
                             Json::array({1, 2}),
                             Json("text"),
                             Json(5)};
  for (const auto& delivery : deliveries) {
    main->events.clear();
    EXPECT_EQ(*push(delivery), Json(nullptr)) << delivery;
    ASSERT_EQ(main->events.size(), 1u) << delivery;
    EXPECT_EQ(main->events[0].first, "commentary-items");
    EXPECT_EQ(main->events[0].second, delivery);
  }
  EXPECT_TRUE(state.commentary.values.with([](auto& v) { return v.empty(); }).value());
  EXPECT_EQ(latest(42), Json(nullptr));
}

TEST_F(CommentaryCommandsTest, TheLatestDeliveryOfAGameReplacesTheEarlierOne) {
  EXPECT_EQ(latest(7), Json(nullptr));
  ASSERT_TRUE(push({{"gameId", 7}, {"score", "0 - 0"}, {"clock", "12:00"}}).ok());
  ASSERT_TRUE(push({{"gameId", 7}, {"score", "1 - 0"}}).ok());
  EXPECT_EQ(latest(7), (Json{{"gameId", 7}, {"score", "1 - 0"}}));
}

TEST(CommentaryStoreRule, AnUnchangedRedeliveryKeepsTheStoredTextAndIsAnnouncedAsIt) {
  CommentaryStore store;
  auto delivery = [](const char* score) {
    return std::make_shared<const JsonText>(Json{{"gameId", 7}, {"score", score}});
  };
  const auto first = delivery("0 - 0");
  EXPECT_EQ(commentary::store_commentary(store, 7, first), first);
  // The scraper's resend of the same list: the kept text stays and is the one to announce.
  EXPECT_EQ(commentary::store_commentary(store, 7, delivery("0 - 0")), first);
  // A changed delivery replaces it; another game's delivery with the same text is its own.
  const auto changed = delivery("1 - 0");
  EXPECT_EQ(commentary::store_commentary(store, 7, changed), changed);
  const auto other = delivery("1 - 0");
  EXPECT_EQ(commentary::store_commentary(store, 8, other), other);
  auto kept = store.values.with([](auto& v) { return std::make_pair(v.at(7), v.at(8)); }).value();
  EXPECT_EQ(kept.first, changed);
  EXPECT_EQ(kept.second, other);
}

TEST_F(CommentaryCommandsTest, ArgumentErrors) {
  EXPECT_EQ(call("get_latest_commentary", {{"gameId", "7"}}).error(),
            "invalid args `gameId` for command `get_latest_commentary`: invalid type: string \"7\", expected i64");
  EXPECT_FALSE(call("get_latest_commentary", {{"gameId", 7.5}}).ok());
  EXPECT_FALSE(call("get_latest_commentary", Json::object()).ok());
  EXPECT_EQ(
      call("push_commentary", Json::object()).error(),
      "invalid args `payload` for command `push_commentary`: command push_commentary missing required key payload");
  EXPECT_TRUE(main->events.empty());
}

TEST_F(CommentaryCommandsTest, ABrokenStoreLockSkipsTheStoreButNotTheAnnouncement) {
  EXPECT_THROW((void)state.commentary.values.with([](auto&) -> int { throw std::runtime_error("inside"); }),
               std::runtime_error);
  EXPECT_EQ(*push({{"gameId", 8}}), Json(nullptr));
  ASSERT_EQ(main->events.size(), 1u);
  EXPECT_EQ(main->events[0].first, "commentary-items-8");
  EXPECT_EQ(latest(8), Json(nullptr));
}

TEST_F(CommentaryCommandsTest, TheAnswerComesBeforeTheAnnouncement) {
  platform::BridgeCall bridge_call;
  bridge_call.name = "push_commentary";
  bridge_call.args = {{"payload", {{"gameId", 3}}}};
  bridge_call.caller = {"main", std::string("tarvik://app/main.html")};
  std::optional<Result<Json>> answer;
  size_t events_at_answer = 99;
  bridge_call.respond = [&](Result<Json> r) {
    answer = std::move(r);
    events_at_answer = main->events.size();
  };
  handle_bridge_call(app, commands, std::move(bridge_call));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(events_at_answer, 0u);
  platform.run_posted();
  EXPECT_EQ(main->events.size(), 1u);
}

TEST_F(CommentaryCommandsTest, AnOutsidePageDeliversOnlyForItsOwnGame) {
  testing::StderrCapture err;
  const std::string page = "https://bookmaker.example/live/9";
  EXPECT_EQ(*push({{"gameId", 9}, {"score", "2 - 1"}}, "game-9", page), Json(nullptr));
  EXPECT_EQ(latest(9), (Json{{"gameId", 9}, {"score", "2 - 1"}}));
  main->events.clear();
  for (const Json& other : {Json{{"gameId", 10}}, Json{{"teams", Json::array()}}, Json(5)}) {
    EXPECT_EQ(push(other, "game-9", page).error(), "Not allowed from this window.") << other;
  }
  EXPECT_EQ(push({{"gameId", 9}}, "odds-9", page).error(), "Not allowed from this window.");
  EXPECT_TRUE(main->events.empty());
  EXPECT_EQ(latest(10), Json(nullptr));
  EXPECT_NE(err.text().find("[guard] push_commentary refused for webview 'game-9' at https://bookmaker.example"),
            std::string::npos);
  // The program's own pages deliver for any game.
  EXPECT_EQ(*push({{"gameId", 10}}), Json(nullptr));
  EXPECT_EQ(latest(10), (Json{{"gameId", 10}}));
}

}  // namespace
}  // namespace tarvik
