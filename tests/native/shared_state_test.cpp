// The shared state's home for each subsystem's own objects: one object per type, for the life of
// the state, whichever thread asks first.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "commentary_bridge/commentary_state.hpp"
#include "core/shared_state.hpp"
#include "games/game_state.hpp"
#include "updater/updater_state.hpp"

namespace tarvik {
namespace {

// Asks for three types, changes each object through the first reference, then asks again and
// compares addresses and contents. A second state must hand out its own, still empty objects.
TEST(SharedState, OneObjectPerTypeKeptAcrossAsks) {
  SharedState state;
  auto& odds = state.get<games::GameOddsStore>();
  (void)odds.values.with([](auto& values) { values[7] = Json{{"o_h", "2.1"}}; });
  auto& commentary = state.get<commentary::CommentaryStore>();
  auto& control = state.get<updater::UpdateControl>();
  control.state = updater::UpdateState::Installing;

  EXPECT_EQ(&state.get<games::GameOddsStore>(), &odds);
  EXPECT_EQ(&state.get<commentary::CommentaryStore>(), &commentary);
  EXPECT_EQ(lookup_json_by_game(state.get<games::GameOddsStore>(), 7), (Json{{"o_h", "2.1"}}));
  EXPECT_EQ(state.get<updater::UpdateControl>().state.load(), updater::UpdateState::Installing);
  EXPECT_NE(static_cast<void*>(&odds), static_cast<void*>(&commentary));

  SharedState other;
  EXPECT_NE(&other.get<games::GameOddsStore>(), &odds);
  // A game without an entry reads as JSON null, so this shows that the entry for game 7 stayed in
  // the first state.
  EXPECT_EQ(lookup_json_by_game(other.get<games::GameOddsStore>(), 7), Json(nullptr));
}

TEST(SharedState, ThreadsAskingFirstAtOnceShareOneObject) {
  // The first ask happens once per state, so each round builds a new one to give the race another
  // chance.
  for (int round = 0; round < 20; ++round) {
    SharedState state;
    // Each thread writes only its own slot, and the slots are read after the joins, so the vector
    // needs no lock.
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&, i] { seen[i] = &state.get<updater::PendingUpdate>(); });
    for (auto& thread : threads) thread.join();
    // The set folds equal addresses together: eight threads that got one object leave one element.
    EXPECT_EQ(std::set<const void*>(seen.begin(), seen.end()).size(), 1u) << "round " << round;
  }
}

}  // namespace
}  // namespace tarvik
