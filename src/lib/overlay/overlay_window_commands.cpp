// Commands that act on a game's commentary overlay window ("commentary-<id>") and statistics
// overlay window ("stats-<id>") by label: repaint, size, resize, show and hide.
#include <algorithm>

#include "core/app.hpp"
#include "core/args.hpp"
#include "core/gate.hpp"
#include "core/outer_size.hpp"
#include "overlay/overlay_commands.hpp"

namespace tarvik::overlay {
namespace {

using platform::BridgeCall;

constexpr int64_t kCommentaryMinWidth = 280;
constexpr int64_t kCommentaryMinHeight = 20;
constexpr int64_t kCommentaryMaxSize = 4096;
constexpr const char* kOverlayNotFound = "Overlay window not found";
constexpr const char* kStatsNotFound = "Stats overlay not found";

std::string commentary_label(int64_t game_id) { return "commentary-" + std::to_string(game_id); }

// Clamps while the value is still a signed 64-bit number and narrows afterwards, so a negative
// size becomes the lower bound and does not wrap to a huge one: with a low of 280, -50 gives 280
// and 5000 gives 4096.
uint32_t bounded(int64_t value, int64_t low) {
  return static_cast<uint32_t>(std::clamp(value, low, kCommentaryMaxSize));
}

// Sets the commentary window's outer size to what `choose` makes of its current outer size.
template <class Choose>
Result<Json> size_commentary_window(App& app, int64_t game_id, Choose choose) {
  auto window = app.platform.find_window(commentary_label(game_id));
  if (!window) return make_error(kOverlayNotFound);
  // An outer size that cannot be read ends the command with that error before anything is changed,
  // since `choose` needs the current size to work from.
  ASSIGN_OR_RETURN(auto current, window->outer_size());
  RETURN_IF_ERROR(set_outer_size(*window, choose(current)));
  return Json(nullptr);
}

}  // namespace

void register_overlay_window_commands(CommandTable& table) {
  table.add("trigger_overlay_redraw", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto game_id = args.int64("gameId");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_allowed(call.caller, "trigger_overlay_redraw", {"*"}));
    // A missing window is no error here: the redraw returns quietly and the caller still gets
    // null, unlike the sizing commands below, which answer with an error text.
    force_window_redraw(app.platform, commentary_label(game_id));
    return Json(nullptr);
  });

  table.add("set_commentary_overlay_size", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto game_id = args.int64("gameId");
    auto width = args.uint32("width");
    auto height = args.uint32("height");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_allowed(call.caller, "set_commentary_overlay_size", {"*"}));
    return size_commentary_window(app, game_id, [&](platform::Size now) {
      // Zero means "keep this dimension", and a kept dimension is not clamped. For a window of
      // 5000 by 300, a width of 0 and a height of 10 give 5000 by 20.
      return platform::Size{width == 0 ? now.width : bounded(width, kCommentaryMinWidth),
                            height == 0 ? now.height : bounded(height, kCommentaryMinHeight)};
    });
  });

  table.add("resize_commentary_overlay", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto game_id = args.int64("gameId");
    auto delta_width = args.int32("deltaWidth");
    auto delta_height = args.int32("deltaHeight");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_allowed(call.caller, "resize_commentary_overlay", {"*"}));
    // The sums are taken in 64 bits, so that no size and delta can overflow them.
    return size_commentary_window(app, game_id, [&](platform::Size now) {
      // Both dimensions are clamped here, even where the delta is zero: a width of 300 with a
      // delta of -100 makes 200 and is raised to 280, and a width of 5000 with a delta of 0
      // shrinks to 4096.
      return platform::Size{bounded(int64_t{now.width} + delta_width, kCommentaryMinWidth),
                            bounded(int64_t{now.height} + delta_height, kCommentaryMinHeight)};
    });
  });

  table.add("show_stats_overlay", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto game_id = args.int64("gameId");
    bool show = args.boolean("show");
    if (!args.ok()) return args.error();
    RETURN_IF_ERROR(ensure_allowed(call.caller, "show_stats_overlay", {"*"}));
    // The window must exist for hiding as well as for showing; this command never creates one.
    auto window = app.platform.find_window("stats-" + std::to_string(game_id));
    if (!window) return make_error(kStatsNotFound);
    if (show) {
      log_if_error(window->show(), "[overlay] show the statistics overlay");
      log_if_error(window->focus(), "[overlay] focus the statistics overlay");
    } else {
      log_if_error(window->hide(), "[overlay] hide the statistics overlay");
    }
    return Json(nullptr);
  });
}

}  // namespace tarvik::overlay
