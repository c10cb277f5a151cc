#include <gtest/gtest.h>

#include "test_support.hpp"

namespace tarvik {
namespace {

class GameCommandsTest : public testing::CoreFixture {};

TEST_F(GameCommandsTest, OddsStoreKeepsTheLatestRecordWhole) {
  EXPECT_EQ(*call("get_game_odds", {{"gameId", 123}}, "game-123", "https://bookmaker.example/x"), Json(nullptr));
  ASSERT_TRUE(call("set_game_odds", {{"gameId", 123}, {"odds", {{"o_h", "1.5"}, {"rt", "1"}}}}).ok());
  ASSERT_TRUE(call("set_game_odds", {{"gameId", 123}, {"odds", {{"o_d", "3.1"}}}}).ok());
  EXPECT_EQ(*call("get_game_odds", {{"gameId", 123}}, "game-123", "https://bookmaker.example/x"), (Json{{"o_d", "3.1"}}));
  ASSERT_TRUE(call("set_game_odds", {{"gameId", 123}, {"odds", nullptr}}).ok());
  EXPECT_EQ(*call("get_game_odds", {{"gameId", 123}}), Json(nullptr));
  EXPECT_EQ(call("get_game_odds", {{"gameId", "123"}}).error(),
            "invalid args `gameId` for command `get_game_odds`: invalid type: string \"123\", expected i64");
}

TEST_F(GameCommandsTest, OnlyTheMainWindowRelaysOdds) {
  testing::StderrCapture err;
  for (auto [label, url] : {std::pair{"game-5", "https://bookmaker.example/live/5"},
                            std::pair{"login", "tarvik://app/index.html"}}) {
    EXPECT_EQ(call("set_game_odds", {{"gameId", 5}, {"odds", {{"o_h", "9"}}}}, label, url).error(),
              "Not allowed from this window.");
  }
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
  EXPECT_EQ(*call("iso_start_drag", {{"label", "nothing-here"}}, "game-12", page), Json(nullptr));

  testing::StderrCapture err;
  EXPECT_EQ(call("iso_minimize_window", {{"label", "main"}}, "game-12", page).error(), "Not allowed from this window.");
  EXPECT_FALSE(main->minimized);
  EXPECT_EQ(err.text(), "[guard] iso_minimize_window refused for webview 'game-12' at https://bookmaker.example\n");
  EXPECT_EQ(*call("iso_minimize_window", {{"label", "main"}}, "main", "tarvik://app/main.html"), Json(nullptr));
  EXPECT_TRUE(main->minimized);

  EXPECT_EQ(*call("iso_close_window", {{"label", "game-12"}}, "game-12", page), Json(nullptr));
  EXPECT_EQ(platform.find_window("game-12"), nullptr);
}

TEST_F(GameCommandsTest, AlwaysOnTopChangesOnlyTheGameFamily) {
  auto a = platform.add_window("game-1", "https://x.example/");
  auto b = platform.add_window("game-2", "https://x.example/");
  auto odds = platform.add_window("odds-1", "tarvik://app/commentary-overlay.html");
  for (auto& w : {a, b, odds}) w->always_on_top = true;
  EXPECT_EQ(*call("set_overlay_always_on_top", {{"alwaysOnTop", false}}), Json(nullptr));
  EXPECT_FALSE(a->always_on_top);
  EXPECT_FALSE(b->always_on_top);
  EXPECT_TRUE(odds->always_on_top);
  EXPECT_FALSE(call("set_overlay_always_on_top", {{"always_on_top", true}}).ok());
  EXPECT_FALSE(a->always_on_top);
}

}  // namespace
}  // namespace tarvik
