/*
 * Runs the commands that open and close game windows against a loopback service and a fake
 * platform. Opening a game asks the service for a proxy, assigns one of a limited number of slots,
 * builds the window with its scripts on a blank page and then navigates it to the game. The slot
 * selects the starting position and the saved geometry, and closing the window frees it. Frames
 * inside the page deliver commentary through a handler bound to the window's own game. Several
 * tests start commands without waiting, so they collect the answers or wait for queued work before
 * checking shared state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/script_loader.hpp"
#include "games/game_stores.hpp"
#include "loopback_http_double.hpp"
#include "settings/settings_store.hpp"
#include "settings_test_support.hpp"
#include "commentary_bridge/commentary_state.hpp"
#include "match_data/match_data_state.hpp"
#include "program/game_page_load.hpp"

namespace tarvik {
namespace {

using platform::Position;

// Each test gets its own loopback service, a main window to call from and no pauses, so the
// answers alone set the pace.
class OpenGameTest : public testing::SettingsFixture {
 protected:
  OpenGameTest() {
    // The program's pauses while a game opens are the same in every test here; the tests wait for
    // the answers, not for the program's time.
    services.open_game_delays = {std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                                 std::chrono::milliseconds(0)};
    // By default no proxy is assigned, so windows use the direct context unless a test changes the
    // reply.
    service.reply_with({testing::CannedReply::Mode::Answer, 200, R"({"has_proxy":false,"proxy":null})"});
    // Games may be opened only from this window, and it also receives the commentary events.
    platform.add_window("main", "tarvik://app/main.html");
    script_loader().init(std::filesystem::path(TARVIK_GENERATED_PUBLIC_DIR));
  }

  // The service address is a parameter so that the waiting test can point its opens at a second
  // service that never answers.
  Json open_args(int64_t game_id, const std::string& base_url) {
    return {{"serverBaseUrl", base_url + "/"},
            {"token", "tok-1"},
            {"gameUrl", "/live/" + std::to_string(game_id)},
            {"gameId", game_id}};
  }

  // Entries of extra are written over the defaults, so a test can add a field such as piId or
  // replace gameUrl.
  Result<Json> open(int64_t game_id, Json extra = Json::object()) {
    Json args = {{"serverBaseUrl", service.base_url() + "/"},
                 {"token", "tok-1"},
                 {"gameUrl", "/live/" + std::to_string(game_id)},
                 {"gameId", game_id}};
    for (auto& [k, v] : extra.items()) args[k] = v;
    return call("open_game", args, "main", "tarvik://app/main.html");
  }

  // Returns null when the game has no window, which tests use to show that none was built.
  std::shared_ptr<platform::fake::FakeWindow> game(int64_t id) {
    return platform.fake_window("game-" + std::to_string(id));
  }

  testing::LoopbackHttpDouble service;
};

// Covers a plain opening from end to end: the window's options, its scripts, the stores it fills
// and the one request it sends.
TEST_F(OpenGameTest, BuildsAFramelessGameWindowOnTheGamePage) {
  auto answer = open(77, {{"ht", "Home"}, {"at", nullptr}, {"piId", 555}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  auto window = game(77);
  ASSERT_NE(window, nullptr);
  // The away team was passed as null and shows as a dash, so the title keeps its form when a name
  // is missing.
  EXPECT_EQ(window->options.title, "Tarvik Skelmar - Home vs \xE2\x80\x94");
  // The window is built on a blank page and navigated afterwards, so options.url and current_url
  // differ.
  EXPECT_EQ(window->options.url, "about:blank");
  // The base address ends in a slash and the game path begins with one; the result has just one
  // between them.
  EXPECT_EQ(window->current_url, service.base_url() + "/live/77");
  EXPECT_FALSE(window->options.decorations);
  EXPECT_TRUE(window->options.transparent);
  EXPECT_TRUE(window->options.always_on_top);
  EXPECT_EQ(window->options.bridge, platform::BridgeWorld::Private);
  EXPECT_EQ(window->options.context, platform::WebContextKind::GameDirect);
  EXPECT_FALSE(window->options.page_cache);
  EXPECT_FALSE(window->options.gpu_compositing);
  EXPECT_EQ(window->options.width, 360);
  EXPECT_EQ(window->options.height, 640);
  EXPECT_EQ(window->position, (Position{500, 500}));
  // The top frame: the game's globals, then the resource scripts, the same text for every game
  // window and marked so that the platform keeps one copy of them.
  ASSERT_EQ(window->options.scripts.size(), 4u);
  const auto& globals = window->options.scripts[0];
  EXPECT_EQ(globals.source,
            "window.__ISOLATE_SCRAPER=true; window.__isoUserSheets=true; window.__commentaryGameId=77; "
            "window.__commentarySlotId=0; ");
  // The globals hold the game id and slot, so they cannot be marked as shared; the script after
  // them is the same for all games and can be.
  EXPECT_FALSE(globals.all_frames || globals.frames_world || globals.shared);
  const auto& top = window->options.scripts[1];
  EXPECT_FALSE(top.all_frames || top.frames_world);
  EXPECT_TRUE(top.shared);
  // The inner frames get the scraper in a private world of their own, without the command bridge
  // and without any address or token: they deliver through the window's handler of that world.
  const auto& frame_globals = window->options.scripts[2];
  EXPECT_TRUE(frame_globals.all_frames && frame_globals.frames_world);
  EXPECT_FALSE(frame_globals.shared);
  // Carries the same game id and slot as the top frame, plus the flag that marks the frames-only
  // role.
  EXPECT_EQ(frame_globals.source,
            "window.__ISOLATE_SCRAPER=true; window.__commentaryFramesOnly=true; "
            "window.__commentaryGameId=77; window.__commentarySlotId=0; ");
  EXPECT_TRUE(window->options.on_frames_message);
  // The loopback bridge still runs for outside writers.
  EXPECT_TRUE(services.commentary_bridge.port());
  const auto& frames = window->options.scripts[3];
  EXPECT_TRUE(frames.all_frames && frames.frames_world && frames.shared);
  // The card's whole sheet (its rules for the root, the body and what the page must not draw among
  // them) goes in at the user level, and no element of the page takes the window fullscreen.
  EXPECT_NE(window->options.user_style_sheet.find("html:has(> body > #__iso_card)"), std::string::npos);
  EXPECT_EQ(window->options.user_style_sheet, script_loader().load("card-style.css"));
  EXPECT_FALSE(window->options.page_fullscreen);
  EXPECT_FALSE(window->options.view_transitions);

  EXPECT_EQ(games::find_game_slot(state.game_slots, 77), std::optional<uint32_t>(0));
  // The piId from the arguments is filed under the game id.
  EXPECT_EQ(*state.get<match_data::GamePiIdStore>().match_ids.with([](auto& m) { return m.at(77); }), 555);
  // Stored as it was passed in, with the trailing slash.
  EXPECT_EQ(*state.app_state.server_url.with([](auto& v) { return v; }), std::optional(service.base_url() + "/"));

  auto requests = service.requests();
  // Opening costs a single request, the proxy question, sent with the caller's token.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/user/proxy-info");
  EXPECT_EQ(requests[0].header("Authorization"), std::optional<std::string>("Bearer tok-1"));

  // A second game's window gets its own globals and the very same shared texts.
  ASSERT_TRUE(open(78).ok());
  const auto& other = game(78)->options.scripts;
  ASSERT_EQ(other.size(), 4u);
  EXPECT_NE(other[0].source, globals.source);
  EXPECT_EQ(other[1].source, top.source);
  EXPECT_EQ(other[2].source.find("__commentaryGameId=78;"), other[2].source.find("__commentaryGameId"));
  EXPECT_EQ(other[3].source, frames.source);
}

// The handler belongs to one window, and a payload must name that window's game as a number.
// Anything else is dropped without being stored or announced.
TEST_F(OpenGameTest, TheInnerFramesDeliverThroughTheWindowsHandlerForItsOwnGameOnly) {
  ASSERT_TRUE(open(78).ok());
  auto window = game(78);
  ASSERT_TRUE(window && window->options.on_frames_message);
  auto main = platform.fake_window("main");
  // Builds the envelope the handler expects: the frame's name beside the payload.
  const auto message = [](const Json& payload, const std::string& frame = "f1") {
    return Json{{"frame", frame}, {"payload", payload}}.dump();
  };
  struct Case {
    std::string message;
    const char* why;
  };
  // Each entry breaks one rule. The valid delivery further down shows that the same handler
  // accepts a message that keeps them all.
  const Case refused[] = {
      {message({{"gameId", 79}, {"commentaries", Json::array({1})}}), "another game"},
      {message({{"commentaries", Json::array({1})}}), "no game id"},
      {message({{"gameId", "78"}}), "a game id as text"},
      {message(Json(5)), "not an object"},
      {Json{{"payload", {{"gameId", 78}}}}.dump(), "no frame"},
      {Json{{"frame", 1}, {"payload", {{"gameId", 78}}}}.dump(), "a frame that is not a text"},
      {R"({"frame":"f1","payload":{"gameId":78}} x)", "not one JSON value"},
      {"", "empty"},
  };
  // Forgets events from the opening itself, so the later counts concern the messages only.
  main->events.clear();
  for (const auto& c : refused) window->options.on_frames_message(*window, c.message);
  // Messages are read after the handler has returned. Without this wait the checks for nothing
  // stored could pass before anything was read.
  wait_for_frames_messages_read();
  EXPECT_EQ(lookup_json_by_game(state.get<commentary::CommentaryStore>(), 78), Json(nullptr));
  // The payload for game 79 must not reach that game's entry either, not just stay out of game
  // 78's.
  EXPECT_EQ(lookup_json_by_game(state.get<commentary::CommentaryStore>(), 79), Json(nullptr));
  EXPECT_TRUE(main->events.empty());

  const Json delivery = {{"gameId", 78}, {"teams", {"A", "B"}}, {"commentaries", Json::array({{{"comment", "Goal"}}})}};
  window->options.on_frames_message(*window, message(delivery));
  wait_for_frames_messages_read();
  // The payload is stored whole and unchanged, without the envelope around it.
  EXPECT_EQ(lookup_json_by_game(state.get<commentary::CommentaryStore>(), 78), delivery);
  // The event for the main window is queued, so it shows up only after the posted work has run.
  platform.run_posted();
  ASSERT_EQ(main->events.size(), 1u);
  // The event's name carries the game id, so a listener can follow a single game.
  EXPECT_EQ(main->events[0].first, "commentary-items-78");
  EXPECT_EQ(main->events[0].second, delivery);
}

// The caller is checked before any work: no window is built and the service gets no request.
TEST_F(OpenGameTest, OnlyTheMainWindowOpensGames) {
  testing::StderrCapture err;
  auto refused = call("open_game", {{"serverBaseUrl", "https://x"}, {"token", "t"}, {"gameUrl", "/g"}, {"gameId", 1}},
                      "game-9", "https://bookmaker.example/live/9");
  EXPECT_EQ(refused.error(), "Not allowed from this window.");
  EXPECT_EQ(game(1), nullptr);
  EXPECT_TRUE(service.requests().empty());
}

// Slots 0 and 2 are taken in advance, so the first game opened must fill the gap at slot 1. There
// are 32 slots in all.
TEST_F(OpenGameTest, SlotsPositionsAndTheThirtyThirdGame) {
  (void)state.game_slots.slots.with([](auto& m) {
    m[1000] = 0;
    m[1002] = 2;
  });
  ASSERT_TRUE(open(5).ok());
  // Each slot shifts the starting position by 30 both ways: slot 1 gives 500 + 30 = 530.
  EXPECT_EQ(game(5)->position, (Position{530, 530}));
  // Adds 29 games: with the two seeded entries and game 5 that makes 32, so the next one finds no
  // slot.
  for (int64_t id = 2000; id < 2029; ++id) ASSERT_TRUE(open(id).ok()) << id;
  EXPECT_EQ(open(3000).error(), "No free slot available. Close a game window to open another.");
  EXPECT_EQ(game(3000), nullptr);
  // Closing any one game gives its slot back, and the game refused before can then open.
  ASSERT_TRUE(game(2010)->close().ok());
  EXPECT_TRUE(open(3000).ok());
}

// Saved values belong to the slot, not the game: game 8 has never been open, yet it gets the
// geometry stored for slot 0.
TEST_F(OpenGameTest, RestoresTheSlotsSavedGeometryAndSettings) {
  ASSERT_TRUE(settings::update_settings(app, [](settings::AppCache& c) {
                c.browser_coords["0"] = "100, 200";
                c.browser_widths["0"] = 50;
                c.browser_heights["0"] = 9000;
                c.overlay_always_on_top = false;
                c.commentary_language = "es";
              }).ok());
  ASSERT_TRUE(open(8).ok());
  auto window = game(8);
  EXPECT_EQ(window->position, (Position{100, 200}));
  // Sizes are brought into range when restored: the width 50 is raised to 200 and the height 9000
  // is lowered to 4096.
  EXPECT_EQ(window->size, (platform::Size{200, 4096}));
  EXPECT_FALSE(window->options.always_on_top);
  // The commentary language es becomes the locale es-es in the game's address.
  EXPECT_EQ(window->current_url, service.base_url() + "/live/8?locale=es-es");
}

// Opening a game that is already open must not use up a second slot or throw the window back to
// its starting position.
TEST_F(OpenGameTest, ReopeningAGameKeepsItsSlotAndGeometry) {
  ASSERT_TRUE(open(9).ok());
  // Moves the window as a user would; nothing but the second opening can save this position.
  game(9)->position = Position{40, 50};
  game(9)->size = platform::Size{300, 500};
  ASSERT_TRUE(open(9).ok());
  EXPECT_EQ(games::find_game_slot(state.game_slots, 9), std::optional<uint32_t>(0));
  EXPECT_EQ(game(9)->position, (Position{40, 50})) << "the earlier window's geometry was saved before reopening";
  ASSERT_TRUE(game(9)->close().ok());
  EXPECT_EQ(games::find_game_slot(state.game_slots, 9), std::nullopt);
}

// The webview is never given the assigned proxy itself. It gets the address and a credential of a
// local proxy that the program starts.
TEST_F(OpenGameTest, AnAssignedProxyIsStartedAndHandedToTheWindow) {
  testing::LoopbackHttpDouble upstream;
  // Takes the port as text from behind the last colon, ready to be placed in the JSON reply.
  auto port = upstream.base_url().substr(upstream.base_url().rfind(':') + 1);
  // The reply has status 500, yet its body is used: a readable answer counts whatever the status.
  service.reply_with(
      {testing::CannedReply::Mode::Answer, 500,
       R"({"has_proxy":true,"proxy":{"host":"127.0.0.1","port":)" + port + R"(,"username":"u","password":"p"}})"});
  ASSERT_TRUE(open(11).ok());
  EXPECT_EQ(game(11)->options.context, platform::WebContextKind::GameProxied);
  ASSERT_TRUE(platform.game_proxy.has_value());
  EXPECT_EQ(platform.game_proxy->host, "127.0.0.1");
  // The port is the local proxy's own, not the one named in the service's reply.
  EXPECT_EQ(std::optional<uint16_t>(platform.game_proxy->port), services.game_proxy.port());
  EXPECT_FALSE(platform.game_proxy->password.empty());
  EXPECT_NE(platform.game_proxy->password, "p") << "webviews get the local proxy's own credential";

  // An answer that is not JSON counts as no proxy, so the game still opens, with the direct
  // context.
  service.reply_with({testing::CannedReply::Mode::Answer, 200, "<html>not json</html>"});
  ASSERT_TRUE(open(12).ok());
  EXPECT_EQ(game(12)->options.context, platform::WebContextKind::GameDirect);
}

// An open that waits for the service must not occupy a worker, or a few slow opens would hold up
// the other asynchronous commands.
TEST_F(OpenGameTest, OpensWaitingOnTheServiceHoldNoWorker) {
  // Declared outside the block because the answers are collected only after the silent service has
  // gone.
  std::vector<std::future<Result<Json>>> opens;
  {
    testing::LoopbackHttpDouble silent;
    silent.reply_with({testing::CannedReply::Mode::Stall});
    for (int64_t id = 1; id <= 4; ++id)
      opens.push_back(start_call("open_game", open_args(id, silent.base_url()), "main", "tarvik://app/main.html"));
    // The limit turns a missing request into a failed count below instead of a test that never
    // ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (silent.requests().size() < 4 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(silent.requests().size(), 4u) << "every open asked the service at once, more than there are workers";

    // Sent while all four opens are still waiting, which is what makes the answer meaningful.
    auto other = call("set_overlay_window_size", {{"label", "main"}, {"width", 300}, {"height", 200}});
    EXPECT_TRUE(other.ok()) << "another asynchronous command answers while the opens wait: " << other.error();
  }
  // The service went away without answering: every game opens without a proxy.
  for (auto& open : opens) EXPECT_TRUE(await_answer(open).ok());
  for (int64_t id = 1; id <= 4; ++id) {
    ASSERT_NE(game(id), nullptr) << id;
    EXPECT_EQ(game(id)->options.context, platform::WebContextKind::GameDirect);
  }
}

// Two opens of the same game run at once. Whichever gets ahead, one window and one slot must
// remain.
TEST_F(OpenGameTest, ADoubleClickLeavesOneWindowWithItsSlot) {
  // The order of the two can differ from run to run, hence the rounds. From the second one on, the
  // game is also already open.
  for (int round = 0; round < 5; ++round) {
    auto first = start_call("open_game", open_args(21, service.base_url()), "main", "tarvik://app/main.html");
    auto second = start_call("open_game", open_args(21, service.base_url()), "main", "tarvik://app/main.html");
    EXPECT_TRUE(await_answer(first).ok());
    EXPECT_TRUE(await_answer(second).ok());
    ASSERT_NE(game(21), nullptr) << round;
    EXPECT_EQ(games::find_game_slot(state.game_slots, 21), std::optional<uint32_t>(0)) << round;
    auto labels = platform.windows();
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](auto& w) { return w->label() == "game-21"; }), 1);
  }
  // One close has to free the slot; a leftover entry from the other open would still be found
  // here.
  ASSERT_TRUE(game(21)->close().ok());
  EXPECT_EQ(games::find_game_slot(state.game_slots, 21), std::nullopt);
}

// A page that does not load is retried a limited number of times, so a dead address cannot cause
// endless navigation.
TEST_F(OpenGameTest, AGamePageThatNeverCommitsIsNavigatedAgain) {
  // The fake webview never commits a page: each navigation's commit check finds the game page still
  // pending and navigates the window again, until its navigations are spent.
  services.open_game_delays.page_commit = std::chrono::milliseconds(0);
  // Capturing starts before the open so that the lines about the retries are caught from the
  // first.
  testing::StderrCapture capture;
  ASSERT_TRUE(open(31).ok());
  // Counts zero while there is no window, so the wait below can poll without a null check.
  auto navigations = [&] {
    auto window = game(31);
    return window ? std::count(window->operations.begin(), window->operations.end(), "navigate") : 0;
  };
  // The first navigation plus the permitted repeats.
  ASSERT_TRUE(run_until([&] { return navigations() == 1 + GamePageLoad::kMostNavigationsAgain; }))
      << navigations() << " navigations";
  // A repeat goes to the same game address as the first navigation.
  EXPECT_EQ(game(31)->current_url, std::optional<std::string>(service.base_url() + "/live/31"));
  const auto text = capture.text();
  EXPECT_NE(text.find("[games] the page of game 31 did not load within 0 s; loading it again\n"
                      "[games] the page of game 31 did not load within 0 s; loading it again\n"),
            std::string::npos)
      << text;
}

// A game address made up only of blanks is refused like an empty one, before a slot is taken.
TEST_F(OpenGameTest, BadGameAddresses) {
  EXPECT_EQ(
      call("open_game", {{"serverBaseUrl", service.base_url()}, {"token", "t"}, {"gameUrl", "   "}, {"gameId", 3}},
           "main", "tarvik://app/main.html")
          .error(),
      "No game URL");
  // Either outcome is accepted for this odd address, but an open that fails must not leave a
  // window behind.
  EXPECT_TRUE(open(4, {{"gameUrl", "https://bookmaker.example/a b/\"x\"<y>"}}).ok() || game(4) == nullptr);
  EXPECT_EQ(games::find_game_slot(state.game_slots, 3), std::nullopt);
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// Needs no service or scripts: the windows are added to the platform directly, each with a
// geometry of its own.
class CloseGameWindowTest : public testing::SettingsFixture {};

// Closing a game also closes its overlays, and their geometry is stored under the game's slot,
// here 2.
TEST_F(CloseGameWindowTest, ClosesTheGameWithItsOverlaysAndSavesTheirGeometry) {
  (void)state.game_slots.slots.with([](auto& m) { m[7] = 2; });
  auto game = platform.add_window("game-7", "https://bookmaker.example/live/7");
  game->position = Position{10, 20};
  game->size = platform::Size{360, 640};
  auto commentary = platform.add_window("commentary-7", "tarvik://app/commentary-overlay.html");
  commentary->position = Position{-5, 6};
  commentary->size = platform::Size{400, 300};
  auto stats = platform.add_window("stats-7", "tarvik://app/stats-overlay.html");
  stats->position = Position{70, 80};
  EXPECT_EQ(*call("close_game_window", {{"gameId", 7}}), Json(nullptr));
  // The overlays go first and the game last. The game's close frees the slot, and the overlays
  // need that slot to be saved.
  EXPECT_EQ(platform.closed_labels, (std::vector<std::string>{"commentary-7", "stats-7", "game-7"}));
  auto stored = home.stored();
  // Positions are stored as text, x and y separated by a comma and a space.
  EXPECT_EQ(stored.browser_coords.at("2"), "10, 20") << "the game window's own close saved last";
  EXPECT_EQ(stored.browser_stats_coords.at("2"), "70, 80");
  EXPECT_EQ(games::find_game_slot(state.game_slots, 7), std::nullopt);
  EXPECT_EQ(*call("close_game_window", {{"gameId", 7}}), Json(nullptr)) << "nothing open: still null";
}

// Geometry is keyed by slot, so a game without one has no key to save under. Its windows must
// close all the same.
TEST_F(CloseGameWindowTest, WithoutASlotTheOverlaysCloseWithoutSaving) {
  platform.add_window("game-8", "https://bookmaker.example/live/8");
  platform.add_window("stats-8", "tarvik://app/stats-overlay.html");
  EXPECT_EQ(*call("close_game_window", {{"gameId", 8}}), Json(nullptr));
  EXPECT_EQ(platform.closed_labels, (std::vector<std::string>{"stats-8", "game-8"}));
  // Not even an empty settings file may be written.
  EXPECT_FALSE(home.read_settings().has_value()) << "nothing was saved";
}

}  // namespace
}  // namespace tarvik
