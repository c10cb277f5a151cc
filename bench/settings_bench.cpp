// Benchmark of the settings store: one locked load and one merge-and-save of a full record (every
// field set, all 32 game-window slots filled in every per-slot map), in a temporary configuration
// home. Prints the median and the spread of each; it asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "platform/fake/fake_platform.hpp"
#include "settings/app_cache_json.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_store.hpp"

namespace {

using namespace tarvik::settings;

// Builds the record that is both the file's first content and the input of the two partial
// measurements. Its values are fixed, so runs can be compared.
AppCache full_record() {
  AppCache c;
  // Mixes both values: 14 leagues, those at 0, 3 and so on up to 39, are off and the other 26 are
  // on.
  for (int i = 0; i < 40; ++i) c.selected_leagues["League " + std::to_string(i)] = i % 3 != 0;
  for (int i = 0; i < 50; ++i) c.favorite_games.push_back(1000000 + i);
  c.saved_username = "someone@example.com";
  c.main_window = MainWindowGeometry{100, 50, 1200, 800};
  c.login_window = MainWindowGeometry{698, 240, 524, 600};
// Turns each entry of the field list into a call of fill, so a scalar field added to the list is
// filled without a change here. The macro may stand before the lambda because it expands only at
// its use.
#define TARVIK_FILL_SCALAR(name, type, rule) fill(c.name);
  auto fill = [](auto& field) {
    using T = std::decay_t<decltype(field)>;
    // The type of the field picks the value. The test must be constexpr, since an assignment that
    // does not fit the type would not compile. A field of another type is left as it is.
    if constexpr (std::is_same_v<T, OptText>) field = "#1a2b3c";
    if constexpr (std::is_same_v<T, OptFlag>) field = true;
    if constexpr (std::is_same_v<T, OptU32>) field = 14u;
    if constexpr (std::is_same_v<T, OptI32>) field = -8;
    if constexpr (std::is_same_v<T, OptF64>) field = 0.85;
  };
  TARVIK_SETTINGS_FIELDS(TARVIK_FILL_SCALAR)
#undef TARVIK_FILL_SCALAR
  c.saved_password.reset();  // never in the file
  c.event_colors = TextMap{};
  c.sound_selections = TextMap{};
  for (int i = 0; i < 30; ++i) {
    (*c.event_colors)["msg_event_" + std::to_string(i)] = "#aabbcc";
    (*c.sound_selections)["msg_event_" + std::to_string(i)] = "event " + std::to_string(i % 20 + 1);
  }
  c.commentary_odds_preferences = JsonMap{};
  for (int i = 0; i < 16; ++i) (*c.commentary_odds_preferences)["pref_" + std::to_string(i)] = i % 2 == 0;
  for (const char* stat : {"shotsOnTarget", "shotsOffTarget", "corners", "freeKicks", "penalties"})
    c.commentary_stats_hidden[stat] = true;
  // Each per-slot map gets the keys "0" to "31", written as text.
  for (uint32_t slot = 0; slot < 32; ++slot) {
    auto key = std::to_string(slot);
    c.commentary_show_odds_by_slot[key] = true;
    c.commentary_show_stats_by_slot[key] = false;
    c.odds_window_geom_by_slot[key] = "1210,40,300,150";
    c.browser_coords[key] = "-8, 120";
    c.browser_widths[key] = 360;
    c.browser_heights[key] = 240;
    c.browser_stats_coords[key] = "5, -7";
    c.momentum_by_slot[key] = MomentumSlotData{10, 20, 640, 500, 1.25};
  }
  return c;
}

struct Figures {
  double median_us, min_us, max_us;
};

// Calls fn once per sample and times the whole call. runs must be at least 1, or there would be no
// element to return.
template <class Fn>
Figures measure(int runs, Fn&& fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    fn();
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With 200 runs the median is the element at index 100, the upper of the two middle ones.
  return {times[times.size() / 2], times.front(), times.back()};
}

void print(const char* what, const Figures& f) {
  std::printf("%-50s median %9.1f us   min %9.1f us   max %9.1f us\n", what, f.median_us, f.min_us, f.max_us);
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  // mkdtemp writes the chosen name over the X's in place, so the string must be modifiable.
  std::string templ = (fs::temp_directory_path() / "tarvik-settings-bench-XXXXXX").string();
  fs::path root = ::mkdtemp(templ.data());
  fs::create_directories(root / "config");
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

  // Called after XDG_CONFIG_HOME has been set, as is cache_path below, so a path taken from that
  // variable lies in the temporary directory.
  auto context = tarvik::config::build_context();
  if (!context) return 1;
  tarvik::platform::fake::FakePlatform platform;
  tarvik::SharedState state;
  tarvik::Workers workers(1);
  tarvik::App app{platform, *context, state, workers};

  const AppCache record = full_record();
  const std::string text = app_cache_to_json_pretty(record);
  // Puts the full record in place first, so that the loads have it to parse and the saves to merge
  // into.
  if (!write_file_atomically(*cache_path(), text)) return 1;
  std::printf("settings file: %zu bytes, 95 fields, 32 slots filled\n", text.size());

  const int runs = 200;
  print("locked load (read + parse)", measure(runs, [&] {
          if (!load_cache(app)) std::abort();
        }));
  uint32_t n = 0;
  print("merge-and-save (lock, read, merge, write, event)", measure(runs, [&] {
          AppCachePayload update;
          // The counter makes each update differ from the one before. The slot goes round through
          // 0 to 31: the 33rd save writes slot 1 again. As 32 is even, even slots get true and odd
          // ones false.
          update.overlay_lines = ++n;
          update.commentary_show_stats_by_slot = FlagMap{{std::to_string(n % 32), n % 2 == 0}};
          if (!save_app_cache(app, std::move(update))) std::abort();
          // Runs what the save posted within the timed call, so its cost counts and nothing piles
          // up over the 200 runs.
          platform.run_posted();
        }));
  // This and the next figure repeat single steps on the unchanged record, to show how much of a
  // save they account for.
  print("  of which: file form of the record", measure(runs, [&] { (void)app_cache_to_json_pretty(record); }));
  print("  of which: atomic replace with flush", measure(runs, [&] {
          // Aborts on failure, since a write that gave up early would pass for a fast one.
          if (!write_file_atomically(*cache_path(), text)) std::abort();
        }));
  fs::remove_all(root);
  return 0;
}
