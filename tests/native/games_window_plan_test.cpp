/*
 * Checks the planning behind a game window: the address it loads, its label and title, its first
 * position and the numbered slot it holds. Most address and placement tests compare tabled inputs
 * with exact results. The slot tests each start from a fresh GameSlotState, since the number a
 * game gets depends on which slots are held at that moment.
 */
#include <gtest/gtest.h>
#include <set>
#include <thread>

#include "games/game_stores.hpp"
#include "games/game_window_plan.hpp"

namespace tarvik::games {
namespace {

TEST(GameUrl, ComposesThePageAddress) {
  struct Case {
    const char* base;
    const char* game_url;
    std::optional<std::string> language;
    const char* expected;  // or the error text
    bool ok;
  } cases[] = {
      {"https://svc.example//", " /path/to/game ", std::nullopt, "https://svc.example/path/to/game", true},
      {"https://svc.example", "https://sports.example/live/1?x=1", std::string("es"),
       "https://sports.example/live/1?x=1&locale=es-es", true},
      {"https://svc.example", "https://sports.example/live/1", std::string("pt"),
       "https://sports.example/live/1?locale=pt-pt", true},
      {"https://svc.example", "https://sports.example/live/1", std::string("ES"), "https://sports.example/live/1",
       true},
      {"https://svc.example", "https://sports.example/live/1", std::string("en"), "https://sports.example/live/1",
       true},
      {"https://svc.example", "HTTPS://sports.example/live/1", std::nullopt,
       "https://svc.example/HTTPS://sports.example/live/1", true},
      {"https://svc.example", "//live/2", std::nullopt, "https://svc.example/live/2", true},
      {"https://svc.example", "   ", std::nullopt, "No game URL", false},
      {"https://svc.example", "", std::string("es"), "No game URL", false},
      {"not a base", "live/3", std::nullopt, "relative URL without a base", false},
  };
  for (const auto& c : cases) {
    auto url = compose_game_url(c.base, c.game_url, c.language);
    // Stops before the next line could read a value from a failed result or an error from a good
    // one.
    ASSERT_EQ(url.ok(), c.ok) << c.game_url;
    EXPECT_EQ(c.ok ? *url : url.error(), c.expected) << c.game_url;
  }
}

TEST(GameUrl, LabelAndTitle) {
  EXPECT_EQ(game_label(42), "game-42");
  EXPECT_EQ(game_label(-5), "game--5");
  EXPECT_EQ(game_title(std::nullopt, std::string("B")), "Tarvik Skelmar - \xE2\x80\x94 vs B");
  EXPECT_EQ(game_title(std::string("A <b>"), std::string("")), "Tarvik Skelmar - A <b> vs ");
}

// A coordinate that cannot be read falls back alone to 500 + 30 * slot, so "100,abc" in slot 2
// gives 100 and 560. The saved flag needs both to be read.
TEST(GamePlacement, FirstPositionAndSavedGeometry) {
  struct Case {
    std::optional<std::string> coords;
    uint32_t slot;
    int32_t x, y;
    bool saved;
  } cases[] = {
      {std::nullopt, 1, 530, 530, false},
      {std::string("100, 200"), 0, 100, 200, true},
      {std::string("100,abc"), 2, 100, 560, false},
      {std::string(" -1920 ,+5, 9"), 0, -1920, 5, true},
      {std::string("100"), 3, 590, 590, false},
      {std::string("1e3, 5"), 0, 500, 5, false},
      {std::string("99999999999, 1"), 0, 500, 1, false},
  };
  for (const auto& c : cases) {
    auto p = initial_position(c.coords, c.slot);
    EXPECT_EQ(p.x, c.x) << c.coords.value_or("(none)");
    EXPECT_EQ(p.y, c.y) << c.coords.value_or("(none)");
    EXPECT_EQ(p.saved, c.saved) << c.coords.value_or("(none)");
  }
  // Sizes are clamped, here 50 up to 200 and 9000 down to 4096. A geometry has no partial
  // fallback: a missing width or one unreadable coordinate leaves none.
  auto geometry = saved_game_geometry(std::string("100, 200"), 50u, 9000u, 0);
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->x, 100);
  EXPECT_EQ(geometry->y, 200);
  EXPECT_EQ(geometry->width, 200u);
  EXPECT_EQ(geometry->height, 4096u);
  EXPECT_FALSE(saved_game_geometry(std::string("100, 200"), std::nullopt, 300u, 0));
  EXPECT_FALSE(saved_game_geometry(std::string("100,abc"), 300u, 300u, 0));
}

TEST(GameSlots, TakesTheLowestFreeSlotInOneStep) {
  GameSlotState slots;
  (void)slots.slots.with([](auto& m) {
    // Slots 0, 1 and 3 are held, so the next two games get the gap at 2 and then 4.
    m[10] = 0;
    m[11] = 1;
    m[13] = 3;
  });
  EXPECT_EQ(*take_game_slot(slots, 20), std::optional<uint32_t>(2));
  EXPECT_EQ(*take_game_slot(slots, 21), std::optional<uint32_t>(4));
  EXPECT_EQ(find_game_slot(slots, 20), std::optional<uint32_t>(2));
  release_game_slot(slots, 20, 7);  // another slot: kept
  EXPECT_EQ(find_game_slot(slots, 20), std::optional<uint32_t>(2));
  release_game_slot(slots, 20, 2);
  EXPECT_EQ(find_game_slot(slots, 20), std::nullopt);
}

TEST(GameSlots, ThirtyThirdGameFindsNoSlot) {
  GameSlotState slots;
  // Lowest-first filling gives game n slot n, hence the release of game 17 with slot 17 below.
  // Running out is no error: the result then holds an empty optional.
  for (int64_t id = 0; id < 32; ++id) ASSERT_TRUE(take_game_slot(slots, id)->has_value());
  EXPECT_FALSE(take_game_slot(slots, 99)->has_value());
  release_game_slot(slots, 17, 17);
  EXPECT_EQ(*take_game_slot(slots, 99), std::optional<uint32_t>(17));
}

TEST(GameSlots, ConcurrentOpeningsNeverShareASlot) {
  GameSlotState slots;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // 8 threads with 4 ids each make 32 distinct games, exactly the number of slots.
      for (int i = 0; i < 4; ++i) (void)take_game_slot(slots, t * 100 + i);
    });
  for (auto& th : threads) th.join();
  auto used = slots.slots.with([](auto& m) {
    std::set<uint32_t> s;
    // The set drops repeats, so two games on one slot would leave it smaller than the map.
    for (auto& [id, slot] : m) s.insert(slot);
    return std::make_pair(s.size(), m.size());
  });
  EXPECT_EQ(used->first, 32u);
  EXPECT_EQ(used->second, 32u);
}

}  // namespace
}  // namespace tarvik::games
