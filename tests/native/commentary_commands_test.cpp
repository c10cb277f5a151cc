/*
 * Tests how commentary deliveries are accepted, stored per game and announced to windows as
 * events. Most tests send a delivery through the command bridge or as a frame message, then read
 * back the stored copy and the events recorded by a fake main window; others call the store
 * functions directly with explicit senders and times. Announcements pass through the event loop's
 * queue and frame messages through worker threads, so a test has to run the queue or wait for the
 * workers before it asserts, above all before it asserts that nothing happened.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "commentary_bridge/commentary_commands.hpp"
#include "commentary_bridge/commentary_delivery.hpp"
#include "core/dispatcher.hpp"
#include "test_support.hpp"
#include "commentary_bridge/commentary_state.hpp"

namespace tarvik {
namespace {

class CommentaryCommandsTest : public testing::CoreFixture {
 protected:
  // The window has to exist before a test pushes anything, because the tests observe announcements
  // through the events recorded on it.
  CommentaryCommandsTest() { main = platform.add_window("main", "tarvik://app/main.html"); }

  // The label and URL stand for the calling window. The defaults are the program's own page, which
  // may deliver for any game; tests of outside pages pass both explicitly.
  Result<Json> push(Json payload, const std::string& label = "main",
                    const std::string& url = "tarvik://app/main.html") {
    return call("push_commentary", {{"payload", std::move(payload)}}, label, url);
  }
  // Dereferences the result unchecked, so it suits only calls expected to succeed. A game with
  // nothing stored gives JSON null, not an error.
  Json latest(GameId id) { return *call("get_latest_commentary", {{"gameId", id}}); }
  // Runs the event loop's queue until `done` holds (or 5 s have passed).
  template <class Done>
  void settle_until(Done done) {
    // 500 rounds of 10 ms give the 5 s bound. Running out of time is not reported, so callers
    // assert the condition again afterwards. The predicate runs with announcements_mutex held: it
    // may read the store's announcements directly, but must not lock that mutex itself.
    for (int i = 0; i < 500; ++i) {
      platform.run_posted();
      {
        std::lock_guard lock(state.get<commentary::CommentaryStore>().announcements_mutex);
        if (done()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::shared_ptr<platform::fake::FakeWindow> main;
};

TEST(CommentaryGameIdRule, OnlyIntegersWithinSignedSixtyFourBitsAreGameIds) {
  struct Case {
    const char* json;
    std::optional<GameId> id;
  };
  // The JSON number type decides, not the numeric value: 42.0 and 5e0 parse as floating point and
  // are rejected although they are whole. 9223372036854775808 is one above INT64_MAX, so it parses
  // as unsigned and is rejected instead of wrapping to a negative id. An id nested inside an array
  // does not count either.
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
  // The id is appended after a hyphen, so a negative id gives two hyphens in a row. Without an id
  // the bare name is used, with no trailing hyphen.
  EXPECT_EQ(commentary::commentary_event_name(-3), "commentary-items--3");
  EXPECT_EQ(commentary::commentary_event_name(std::nullopt), "commentary-items");
}

TEST_F(CommentaryCommandsTest, ADeliveryIsKeptAndAnnouncedWhole) {
  const Json delivery = {{"gameId", 42}, {"commentaries", Json::array()}, {"teams", {"A", "B"}}};
  EXPECT_EQ(*push(delivery), Json(nullptr));
  EXPECT_EQ(latest(42), delivery);
  // No explicit turn of the event loop is needed here: by the time push returns, the announcement
  // has reached the window. Tests that call handle_bridge_call directly have to run the queue
  // themselves.
  ASSERT_EQ(main->events.size(), 1u);
  EXPECT_EQ(main->events[0].first, "commentary-items-42");
  EXPECT_EQ(main->events[0].second, delivery);

  // A different game has its own event name, so this announcement is not held back by the pause
  // following the one for game 42.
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
    // Clearing first matters: an event left from the previous round would satisfy settle_until at
    // once and be compared with the wrong delivery.
    main->events.clear();
    EXPECT_EQ(*push(delivery), Json(nullptr)) << delivery;
    // One event name for all of them: each goes out once the pause after the one before has ended.
    settle_until([&] { return !main->events.empty(); });
    ASSERT_EQ(main->events.size(), 1u) << delivery;
    EXPECT_EQ(main->events[0].first, "commentary-items");
    EXPECT_EQ(main->events[0].second, delivery);
  }
  // Checks the whole map, so a delivery filed under some fallback id would be caught too, not just
  // one under 42.
  EXPECT_TRUE(state.get<commentary::CommentaryStore>().values.with([](auto& v) { return v.empty(); }).value());
  EXPECT_EQ(latest(42), Json(nullptr));
}

TEST_F(CommentaryCommandsTest, TheLatestDeliveryOfAGameReplacesTheEarlierOne) {
  EXPECT_EQ(latest(7), Json(nullptr));
  ASSERT_TRUE(push({{"gameId", 7}, {"score", "0 - 0"}, {"clock", "12:00"}}).ok());
  ASSERT_TRUE(push({{"gameId", 7}, {"score", "1 - 0"}}).ok());
  // The clock from the first delivery is gone: a new delivery replaces the old one as a whole and
  // is not merged into it.
  EXPECT_EQ(latest(7), (Json{{"gameId", 7}, {"score", "1 - 0"}}));
}

TEST(CommentaryStoreRule, AnUnchangedRedeliveryKeepsTheStoredTextAndIsAnnouncedAsIt) {
  commentary::CommentaryStore store;
  const auto top = commentary::DeliverySource::command("game-7");
  // Each call allocates a new object. The comparisons below are between shared pointers, so they
  // tell the kept object from an equal text in a new one.
  auto delivery = [](const char* score) {
    return std::make_shared<const JsonText>(Json{{"gameId", 7}, {"score", score}});
  };
  const auto first = delivery("0 - 0");
  EXPECT_EQ(commentary::store_commentary(store, 7, first, top, 0), first);
  // The scraper's resend of the same list: the kept text stays and is the one to announce.
  EXPECT_EQ(commentary::store_commentary(store, 7, delivery("0 - 0"), top, 0), first);
  // A changed delivery replaces it; another game's delivery with the same text is its own.
  const auto changed = delivery("1 - 0");
  // The returned pointer is the one to announce: the new object when the text changed, the earlier
  // one when it did not.
  EXPECT_EQ(commentary::store_commentary(store, 7, changed, top, 0), changed);
  const auto other = delivery("1 - 0");
  EXPECT_EQ(commentary::store_commentary(store, 8, other, top, 0), other);
  auto kept = store.values.with([](auto& v) { return std::make_pair(v.at(7).delivery, v.at(8).delivery); }).value();
  EXPECT_EQ(kept.first, changed);
  EXPECT_EQ(kept.second, other);
}

// A game window's frames each deliver what they show: the kept delivery is one sender's, and a
// delivery from another sender with fewer rows does not replace it while that sender delivers.
TEST(CommentaryStoreRule, ADeliveryWithFewerRowsFromAnotherSenderLeavesTheKeptOne) {
  using commentary::DeliverySource;
  using std::chrono::milliseconds;
  const auto top = DeliverySource::command("game-7");
  const auto frame = DeliverySource::frame("game-7", "a1");
  const auto other_frame = DeliverySource::frame("game-7", "b2");
  const auto outside = DeliverySource::bridge();
  // Times are offsets from one common start, not from the previous step.
  struct Step {
    DeliverySource source;
    std::size_t rows;
    int at_ms;
    bool kept;  // the store takes it (and it is announced)
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A smaller delivery from another sender is refused until the kept sender has been silent for
  // 5000 ms; equal or larger ones are taken at once. In the last case the top frame delivers again
  // at 4000, so 8000 is only 4000 ms of silence and is refused, while 9000 reaches 5000 ms and is
  // taken. The refused attempt at 8000 does not restart the count.
  const Case cases[] = {
      {"a frame's five rows after the top frame's twenty", {{top, 20, 0, true}, {frame, 5, 1500, false}}},
      {"the top frame's next delivery, with one row more",
       {{top, 20, 0, true}, {frame, 5, 100, false}, {top, 21, 1500, true}}},
      {"the same sender with fewer rows (its page reloaded)", {{top, 20, 0, true}, {top, 0, 1500, true}}},
      {"another sender with as many rows", {{top, 5, 0, true}, {frame, 5, 1500, true}}},
      {"another sender with more rows", {{frame, 5, 0, true}, {top, 20, 1500, true}, {frame, 5, 3000, false}}},
      {"a frame without rows after another frame's", {{frame, 3, 0, true}, {other_frame, 0, 1000, false}}},
      {"an outside writer with fewer rows", {{top, 20, 0, true}, {outside, 2, 1000, false}}},
      {"the kept sender silent for just under the bound", {{top, 20, 0, true}, {frame, 5, 4999, false}}},
      {"the kept sender silent for the bound: it is gone", {{top, 20, 0, true}, {frame, 5, 5000, true}}},
      {"the silence counts from the kept sender's last delivery",
       {{top, 20, 0, true}, {top, 20, 4000, true}, {frame, 5, 8000, false}, {frame, 5, 9000, true}}},
  };
  // Passing computed times instead of sleeping makes the 4999 and 5000 ms cases exact and
  // independent of machine speed.
  const auto start = std::chrono::steady_clock::now();
  for (const auto& c : cases) {
    commentary::CommentaryStore store;
    std::shared_ptr<const JsonText> expected;
    int n = 0;
    for (const auto& step : c.steps) {
      // The step number makes every text distinct, so no step is treated as an unchanged
      // redelivery, which would return the earlier pointer. It is incremented here, so the
      // messages below count steps from 1.
      auto delivery = std::make_shared<const JsonText>(Json{{"gameId", 7}, {"step", n++}, {"rows", step.rows}});
      auto answered =
          commentary::store_commentary(store, 7, delivery, step.source, step.rows, start + milliseconds(step.at_ms));
      EXPECT_EQ(answered.has_value(), step.kept) << c.name << ", step " << n;
      if (answered) {
        EXPECT_EQ(*answered, delivery) << c.name << ", step " << n;
      }
      // A refused step leaves the expectation alone, so the final check also proves that the
      // refusal did not touch the stored delivery.
      if (step.kept) expected = delivery;
    }
    EXPECT_EQ(store.values.with([](auto& v) { return v.at(7).delivery; }).value(), expected) << c.name;
  }
}

TEST(CommentaryStoreRule, RowsAreTheLengthOfTheCommentaryList) {
  // Only an array is counted. An object with two members gives 0, as do a missing list and a
  // payload that is not an object.
  EXPECT_EQ(commentary::commentary_rows(Json::parse(R"({"commentaries":[{},{},{}]})")), 3u);
  EXPECT_EQ(commentary::commentary_rows(Json::parse(R"({"commentaries":[]})")), 0u);
  EXPECT_EQ(commentary::commentary_rows(Json::parse(R"({"commentaries":{"a":1,"b":2}})")), 0u);
  EXPECT_EQ(commentary::commentary_rows(Json::parse(R"({"gameId":1})")), 0u);
  EXPECT_EQ(commentary::commentary_rows(Json::parse(R"([[1,2]])")), 0u);
}

TEST_F(CommentaryCommandsTest, AnnouncementsWaitingForTheEventLoopAreCoalescedPerEventLatestWins) {
  // Many deliveries arrive before the event loop turns: each event is announced once, with the
  // latest delivery of its game; a delivery without a game id is an event of its own.
  const auto push_now = [&](Json payload) {
    platform::BridgeCall bridge_call;
    bridge_call.name = "push_commentary";
    bridge_call.args = {{"payload", std::move(payload)}};
    bridge_call.caller = {"main", std::string("tarvik://app/main.html")};
    bool answered = false;
    // Stays false unless the bridge answers successfully before handle_bridge_call returns. The
    // event loop is not turned here, which lets announcements pile up.
    bridge_call.respond = [&](Result<Json> r) { answered = r.ok(); };
    handle_bridge_call(app, commands, std::move(bridge_call));
    return answered;
  };
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(push_now({{"gameId", 7}, {"n", i}}));
    ASSERT_TRUE(push_now({{"gameId", 8}, {"n", 100 + i}}));
  }
  ASSERT_TRUE(push_now(Json::array({1})));
  ASSERT_TRUE(push_now(Json::array({2})));
  EXPECT_TRUE(main->events.empty());
  platform.run_posted();
  // Grouped by name because the order between different events is not part of the rule; the
  // vectors still reveal an event announced twice.
  std::map<std::string, std::vector<Json>> seen;
  for (const auto& [name, payload] : main->events) seen[name].push_back(payload);
  // The last round has i = 49, hence 49 for game 7 and 100 + 49 = 149 for game 8. The two array
  // payloads share the event without an id, so only the second is left.
  const std::map<std::string, std::vector<Json>> expected = {
      {"commentary-items-7", {Json{{"gameId", 7}, {"n", 49}}}},
      {"commentary-items-8", {Json{{"gameId", 8}, {"n", 149}}}},
      {"commentary-items", {Json::array({2})}},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(latest(7), (Json{{"gameId", 7}, {"n", 49}}));

  // Deliveries during the pause after an announcement go out when it ends, the latest whole.
  main->events.clear();
  // Only 53, the last of the four, is expected; 50 to 52 are overwritten while they wait.
  for (int i = 50; i < 54; ++i) ASSERT_TRUE(push_now({{"gameId", 7}, {"n", i}}));
  settle_until([&] { return !main->events.empty(); });
  ASSERT_EQ(main->events.size(), 1u);
  EXPECT_EQ(main->events[0].first, "commentary-items-7");
  EXPECT_EQ(main->events[0].second, (Json{{"gameId", 7}, {"n", 53}}));

  // Once the pause has passed with nothing waiting, a delivery goes out at the next turn.
  settle_until([&] { return state.get<commentary::CommentaryStore>().announcements.empty(); });
  main->events.clear();
  ASSERT_TRUE(push_now({{"gameId", 7}, {"n", 60}}));
  platform.run_posted();
  ASSERT_EQ(main->events.size(), 1u);
  EXPECT_EQ(main->events[0].second, (Json{{"gameId", 7}, {"n", 60}}));
}

TEST_F(CommentaryCommandsTest, AGameWindowsTopFrameKeepsItsFullerDeliveryAgainstTheInnerFrames) {
  const std::string page = "https://bookmaker.example/live/9";
  platform.add_window("game-9", page);
  const Json full = {{"gameId", 9}, {"commentaries", Json::array({{{"comment", "a"}}, {{"comment", "b"}}})}};
  ASSERT_TRUE(push(full, "game-9", page).ok());
  // The first announcement is flushed and cleared, so any event seen later can only come from the
  // inner frame's message.
  platform.run_posted();
  main->events.clear();
  // An inner frame's smaller scoreboard: not kept, not announced.
  const Json small = {{"gameId", 9}, {"commentaries", Json::array({{{"comment", "b"}}})}};
  commentary::take_frames_message(app, 9, "game-9", Json{{"frame", "x"}, {"payload", small}}.dump());
  // Frame messages are read on worker threads. Without this wait the checks below could pass
  // merely because the message had not been read yet.
  wait_for_frames_messages_read();
  platform.run_posted();
  EXPECT_EQ(latest(9), full);
  EXPECT_TRUE(main->events.empty());
}

// A page that makes the scraper of its inner frames post without pause costs the program one
// waiting message per window: the event loop only keeps the latest, and the workers read it.
TEST_F(CommentaryCommandsTest, FramesMessagesWaitOnePerWindowTheLatestWinning) {
  auto message = [](GameId game, int n) {
    return Json{{"frame", "f"}, {"payload", {{"gameId", game}, {"n", n}}}}.dump();
  };
  // Every worker is held, so that nothing can be read while the messages come.
  std::promise<void> release;
  // A shared future can be copied into both tasks, so a single set_value releases both workers.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> held{0};
  for (int i = 0; i < 2; ++i)
    boost::asio::post(workers.io(), [released, &held] {
      ++held;
      released.wait();
    });
  // Posting a task does not mean it has started, so this waits up to 5 s until both workers are
  // really blocked.
  for (int i = 0; i < 500 && held < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(held, 2) << "both workers held";

  for (int n = 1; n <= 3; ++n) commentary::take_frames_message(app, 9, "game-9", message(9, n));
  commentary::take_frames_message(app, 10, "game-10", message(10, 1));
  EXPECT_EQ(latest(9), Json(nullptr)) << "read on the caller's thread";
  {
    auto& store = state.get<commentary::CommentaryStore>();
    std::lock_guard lock(store.frames_mutex);
    // Four messages arrived from two windows, and one slot per window remains. The mutex is needed
    // because the workers use the same map.
    ASSERT_EQ(store.frames_messages.size(), 2u);
    EXPECT_EQ(store.frames_messages["game-9"].message, message(9, 3));
    EXPECT_EQ(store.frames_messages["game-10"].message, message(10, 1));
  }
  release.set_value();
  wait_for_frames_messages_read();
  EXPECT_EQ(latest(9), (Json{{"gameId", 9}, {"n", 3}}));
  EXPECT_EQ(latest(10), (Json{{"gameId", 10}, {"n", 1}}));
  // The pushes for the two games arrive from workers at no fixed moment, so the queue is run until
  // both events are there.
  settle_until([&] { return main->events.size() >= 2; });
  std::map<std::string, Json> announced;
  for (const auto& [event, payload] : main->events) {
    EXPECT_FALSE(announced.contains(event)) << "announced twice: " << event;
    announced[event] = payload;
  }
  EXPECT_EQ(announced["commentary-items-9"], (Json{{"gameId", 9}, {"n", 3}}));
}

// A delivery longer than any real page makes is refused on every road, before it is read.
TEST_F(CommentaryCommandsTest, DeliveriesLongerThanAnyRealPageMakesAreRefused) {
  // The JSON around the filler takes 19 bytes in compact form, so this delivery ends 21 bytes
  // under the limit and the next one 19 bytes over it.
  const Json fits = {{"gameId", 9}, {"x", std::string(commentary::kLongestDelivery - 40, 'a')}};
  const Json too_long = {{"gameId", 9}, {"x", std::string(commentary::kLongestDelivery, 'a')}};
  commentary::take_frames_message(app, 9, "game-9", Json{{"frame", "f"}, {"payload", too_long}}.dump());
  {
    auto& store = state.get<commentary::CommentaryStore>();
    std::lock_guard lock(store.frames_mutex);
    EXPECT_TRUE(store.frames_messages.empty()) << "a message too long was kept";
  }
  EXPECT_EQ(push(too_long).error(), "push_commentary: the delivery is longer than 1048576 bytes");
  // Makes sure that no worker still has something to read before the store is checked for game 9.
  wait_for_frames_messages_read();
  EXPECT_EQ(latest(9), Json(nullptr));
  EXPECT_TRUE(push(fits).ok());
  EXPECT_EQ(latest(9), fits);
}

TEST_F(CommentaryCommandsTest, ArgumentErrors) {
  // A numeric string is not converted to a number; the error names the argument, the command and
  // the expected type.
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
  // An exception thrown inside with reaches the caller and leaves the store's lock broken for
  // later users.
  EXPECT_THROW((void)state.get<commentary::CommentaryStore>().values.with(
                   [](auto&) -> int { throw std::runtime_error("inside"); }),
               std::runtime_error);
  EXPECT_EQ(*push({{"gameId", 8}}), Json(nullptr));
  ASSERT_EQ(main->events.size(), 1u);
  EXPECT_EQ(main->events[0].first, "commentary-items-8");
  // Reading from the broken store gives null, the same answer as for a game without a delivery,
  // instead of an error.
  EXPECT_EQ(latest(8), Json(nullptr));
}

TEST_F(CommentaryCommandsTest, TheAnswerComesBeforeTheAnnouncement) {
  platform::BridgeCall bridge_call;
  bridge_call.name = "push_commentary";
  bridge_call.args = {{"payload", {{"gameId", 3}}}};
  bridge_call.caller = {"main", std::string("tarvik://app/main.html")};
  std::optional<Result<Json>> answer;
  // Starts at a number the test cannot produce, so a 0 below must have been recorded by the
  // respond callback.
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
  // The id in the payload matches the number in the window label, which is what allows an outside
  // page to deliver.
  EXPECT_EQ(*push({{"gameId", 9}, {"score", "2 - 1"}}, "game-9", page), Json(nullptr));
  EXPECT_EQ(latest(9), (Json{{"gameId", 9}, {"score", "2 - 1"}}));
  main->events.clear();
  // Another game's id, no id at all and a bare number are all refused for this window, so an
  // outside page cannot use the event without an id either.
  for (const Json& other : {Json{{"gameId", 10}}, Json{{"teams", Json::array()}}, Json(5)}) {
    EXPECT_EQ(push(other, "game-9", page).error(), "Not allowed from this window.") << other;
  }
  // The matching number is not enough: the label must also be that of a game window.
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
