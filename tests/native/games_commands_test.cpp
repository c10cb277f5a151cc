/*
 * Sends the game and window commands as if from a given webview, then looks at the odds store and
 * the fake windows to see what changed. The label and address passed to `call` name the window
 * that asks and the page it shows, and the permission checks depend on both; calls without them
 * use the fixture's default caller. A refused command must answer "Not allowed from this window."
 * and leave its target as it was, so the tests check the state as well as the answer. Some effects
 * are looked at only after `platform.run_posted()` has run the queued work.
 */
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace tarvik {
namespace {

class GameCommandsTest : public testing::CoreFixture {};

TEST_F(GameCommandsTest, OddsStoreKeepsTheLatestRecordWhole) {
  EXPECT_EQ(*call("get_game_odds", {{"gameId", 123}}, "game-123", "https://bookmaker.example/x"), Json(nullptr));
  ASSERT_TRUE(call("set_game_odds", {{"gameId", 123}, {"odds", {{"o_h", "1.5"}, {"rt", "1"}}}}).ok());
  // The second record replaces the first instead of merging with it: after {o_h, rt} and then
  // {o_d}, only o_d is left.
  ASSERT_TRUE(call("set_game_odds", {{"gameId", 123}, {"odds", {{"o_d", "3.1"}}}}).ok());
  EXPECT_EQ(*call("get_game_odds", {{"gameId", 123}}, "game-123", "https://bookmaker.example/x"),
            (Json{{"o_d", "3.1"}}));
  // Storing null reads back just like a game that never had odds.
  ASSERT_TRUE(call("set_game_odds", {{"gameId", 123}, {"odds", nullptr}}).ok());
  EXPECT_EQ(*call("get_game_odds", {{"gameId", 123}}), Json(nullptr));
  EXPECT_EQ(call("get_game_odds", {{"gameId", "123"}}).error(),
            "invalid args `gameId` for command `get_game_odds`: invalid type: string \"123\", expected i64");
}

TEST_F(GameCommandsTest, OnlyTheMainWindowRelaysOdds) {
  testing::StderrCapture err;
  // The second caller is at the app origin and is refused as well, so the origin alone does not
  // give the right to relay odds.
  for (auto [label, url] :
       {std::pair{"game-5", "https://bookmaker.example/live/5"}, std::pair{"login", "tarvik://app/index.html"}}) {
    EXPECT_EQ(call("set_game_odds", {{"gameId", 5}, {"odds", {{"o_h", "9"}}}}, label, url).error(),
              "Not allowed from this window.");
  }
  // Shows that the refused calls stored nothing before they answered.
  EXPECT_EQ(*call("get_game_odds", {{"gameId", 5}}), Json(nullptr));
}

TEST_F(GameCommandsTest, WindowsActOnThemselvesByLabelAndTheMainWindowIsGuarded) {
  auto game = platform.add_window("game-12", "https://bookmaker.example/live/12");
  auto main = platform.add_window("main", "tarvik://app/main.html");
  const char* page = "https://bookmaker.example/live/12";
  EXPECT_EQ(*call("iso_minimize_window", {{"label", "game-12"}}, "game-12", page), Json(nullptr));
  EXPECT_TRUE(game->minimized);
  EXPECT_EQ(*call("iso_start_drag", {{"label", "game-12"}}, "game-12", page), Json(nullptr));
  EXPECT_EQ(game->drag_starts, 1);
  // A label that names no window is answered with null, not with an error.
  EXPECT_EQ(*call("iso_start_drag", {{"label", "nothing-here"}}, "main", "tarvik://app/main.html"), Json(nullptr));

  testing::StderrCapture err;
  EXPECT_EQ(call("iso_minimize_window", {{"label", "main"}}, "game-12", page).error(), "Not allowed from this window.");
  EXPECT_FALSE(main->minimized);
  // The guard's line gives only the origin of the page; the path "/live/12" is left out.
  EXPECT_EQ(err.text(), "[guard] iso_minimize_window refused for webview 'game-12' at https://bookmaker.example\n");
  EXPECT_EQ(*call("iso_minimize_window", {{"label", "main"}}, "main", "tarvik://app/main.html"), Json(nullptr));
  EXPECT_TRUE(main->minimized);

  EXPECT_EQ(*call("iso_close_window", {{"label", "game-12"}}, "game-12", page), Json(nullptr));
  EXPECT_EQ(platform.find_window("game-12"), nullptr);
}

// A game window's card sets its own sheets at the user level, in their fixed places (the user's
// settings last); no other window sets one, and a card never sets another window's.
TEST_F(GameCommandsTest, ACardSetsItsOwnWindowsSheetsInTheirPlaces) {
  auto game = platform.add_window("game-3", "https://bookmaker.example/live/3");
  auto other = platform.add_window("game-4", "https://bookmaker.example/live/4");
  auto main = platform.add_window("main", "tarvik://app/main.html");
  const char* page = "https://bookmaker.example/live/3";
  EXPECT_EQ(*call("iso_set_card_sheet", {{"name", "settings"}, {"text", "a{color:red}"}}, "game-3", page),
            Json(nullptr));
  EXPECT_EQ(*call("iso_set_card_sheet", {{"name", "decorations"}, {"text", "b{color:red}"}}, "game-3", page),
            Json(nullptr));
  // The key is the sheet's fixed place, not the order of the calls: settings was sent first but
  // sits at 4, after decorations at 0.
  EXPECT_EQ(game->user_style_sheets, (std::map<std::size_t, std::string>{{0, "b{color:red}"}, {4, "a{color:red}"}}));
  // An empty text removes the sheet's entry instead of keeping an empty one.
  EXPECT_EQ(*call("iso_set_card_sheet", {{"name", "settings"}, {"text", ""}}, "game-3", page), Json(nullptr));
  EXPECT_EQ(game->user_style_sheets, (std::map<std::size_t, std::string>{{0, "b{color:red}"}}));
  EXPECT_EQ(call("iso_set_card_sheet", {{"name", "card"}, {"text", "c{}"}}, "game-3", page).error(),
            "No card style sheet named 'card'.");
  // One character over the limit: 4 * 1024 * 1024 + 1 = 4194305.
  EXPECT_EQ(
      call("iso_set_card_sheet", {{"name", "icons"}, {"text", std::string(4 * 1024 * 1024 + 1, 'x')}}, "game-3", page)
          .error(),
      "The card style sheet 'icons' is too long.");
  // Neither rejected call added a sheet, so only the decorations are left.
  EXPECT_EQ(game->user_style_sheets.size(), 1u);
  {
    testing::StderrCapture err;
    // The command takes no window label; it works on the window that calls it. The main window has
    // no card, so it is refused.
    EXPECT_EQ(
        call("iso_set_card_sheet", {{"name", "icons"}, {"text", "d{}"}}, "main", "tarvik://app/main.html").error(),
        "Not allowed from this window.");
    // For a caller at the app origin the line ends after the label, with no address.
    EXPECT_EQ(err.text(), "[guard] iso_set_card_sheet refused for webview 'main'\n");
  }
  EXPECT_TRUE(main->user_style_sheets.empty());
  EXPECT_TRUE(other->user_style_sheets.empty());
}

TEST_F(GameCommandsTest, AlwaysOnTopChangesOnlyTheGameFamily) {
  auto a = platform.add_window("game-1", "https://x.example/");
  auto b = platform.add_window("game-2", "https://x.example/");
  auto odds = platform.add_window("odds-1", "tarvik://app/commentary-overlay.html");
  // All three start on top, so a false afterwards can only come from the command.
  for (auto& w : {a, b, odds}) w->always_on_top = true;
  EXPECT_EQ(*call("set_overlay_always_on_top", {{"alwaysOnTop", false}}), Json(nullptr));
  EXPECT_FALSE(a->always_on_top);
  EXPECT_FALSE(b->always_on_top);
  EXPECT_TRUE(odds->always_on_top);
  // The argument key is matched as spelled: `always_on_top` does not count as `alwaysOnTop`, the
  // call fails and the windows stay as they were.
  EXPECT_FALSE(call("set_overlay_always_on_top", {{"always_on_top", true}}).ok());
  EXPECT_FALSE(a->always_on_top);
}

// A game window's page is outside the app origin: whatever it asks for, it acts only on its own
// window and its own game; pages at the app origin keep acting on any of them.
TEST_F(GameCommandsTest, AnOutsidePageActsOnlyOnItsOwnWindowAndGame) {
  const std::string page7 = "https://bookmaker.example/live/7";
  struct Case {
    const char* command;
    Json args;
    // Null for a command that touches no window.
    const char* target;  // the window that must stay untouched when refused
  };
  const std::vector<Case> refused = {
      {"iso_start_drag", {{"label", "game-8"}}, "game-8"},
      {"iso_minimize_window", {{"label", "game-8"}}, "game-8"},
      {"iso_close_window", {{"label", "live-stats"}}, "live-stats"},
      {"set_overlay_window_size", {{"label", "game-8"}, {"width", 900}, {"height", 900}}, "game-8"},
      {"close_game_window", {{"gameId", 8}}, "game-8"},
      {"get_game_odds", {{"gameId", 8}}, nullptr},
  };
  auto game7 = platform.add_window("game-7", page7);
  auto game8 = platform.add_window("game-8", "https://bookmaker.example/live/8");
  auto stats = platform.add_window("live-stats", "tarvik://app/stats-panel.html");
  // Taken before the refused calls, as the value the size must still have after each of them.
  const auto size8 = game8->size;
  for (const auto& c : refused) {
    testing::StderrCapture err;
    EXPECT_EQ(call(c.command, c.args, "game-7", page7).error(), "Not allowed from this window.") << c.command;
    // Runs whatever was queued, so that a close or resize posted in spite of the refusal would
    // show in the checks below.
    platform.run_posted();
    EXPECT_EQ(err.text(),
              std::string("[guard] ") + c.command + " refused for webview 'game-7' at https://bookmaker.example\n");
    if (c.target) {
      // Stops the test if the window is gone, because the next line reads through it.
      ASSERT_NE(platform.find_window(c.target), nullptr) << c.command << " closed " << c.target;
      EXPECT_TRUE(platform.fake_window(c.target)->visible) << c.command;
    }
    EXPECT_FALSE(game8->minimized) << c.command;
    EXPECT_EQ(game8->drag_starts, 0) << c.command;
    EXPECT_EQ(game8->size, size8) << c.command;
  }

  // Its own window and game stay reachable.
  EXPECT_TRUE(call("get_game_odds", {{"gameId", 7}}, "game-7", page7).ok());
  EXPECT_TRUE(
      call("set_overlay_window_size", {{"label", "game-7"}, {"width", 300}, {"height", 200}}, "game-7", page7).ok());
  platform.run_posted();
  EXPECT_EQ(game7->size, (platform::Size{300, 200}));

  // Always-on-top from a game window switches only that game's windows.
  game7->always_on_top = game8->always_on_top = true;
  // The arguments name no game; the scope comes from the caller. The same command from the default
  // caller in the test above switched both game windows.
  EXPECT_TRUE(call("set_overlay_always_on_top", {{"alwaysOnTop", false}}, "game-7", page7).ok());
  EXPECT_FALSE(game7->always_on_top);
  EXPECT_TRUE(game8->always_on_top);

  // From the app origin every window is reachable, as before.
  EXPECT_TRUE(call("iso_minimize_window", {{"label", "game-8"}}, "live-stats", "tarvik://app/stats-panel.html").ok());
  EXPECT_TRUE(game8->minimized);
  EXPECT_TRUE(call("close_game_window", {{"gameId", 8}}, "main", "tarvik://app/main.html").ok());
  EXPECT_EQ(platform.find_window("game-8"), nullptr);
}

}  // namespace
}  // namespace tarvik
