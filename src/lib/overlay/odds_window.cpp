// The detached odds window of a game: opened on the overlay page in odds mode at its given,
// saved or default place, repainted once shortly after it appears, and closed with the odds
// marked as docked again.
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>

#include "configuration/icon_pixels.hpp"
#include "core/app.hpp"
#include "core/args.hpp"
#include "core/gate.hpp"
#include "core/outer_size.hpp"
#include "base/web_url.hpp"
#include "core/window_identity.hpp"
#include "overlay/odds_window_plan.hpp"
#include "overlay/overlay_commands.hpp"
#include "settings/settings_store.hpp"

namespace tarvik::overlay {
namespace {

using platform::BridgeCall;

constexpr auto kRepaintDelay = std::chrono::milliseconds(250);

void apply_placement(platform::Window& window, const OddsWindowPlacement& plan) {
  log_if_error(window.set_inner_size(plan.width, plan.height), "[overlay] resize the odds window");
  log_if_error(window.set_outer_position(plan.position), "[overlay] move the odds window");
}

// Repaints the window once, a moment after it has appeared (a fresh transparent window may
// otherwise keep showing what was under it).
void schedule_repaint(App& app, const std::string& label) {
  auto timer = std::make_shared<boost::asio::steady_timer>(app.workers.io(), kRepaintDelay);
  timer->async_wait([timer, &platform = app.platform, label](const boost::system::error_code& ec) {
    if (!ec) platform.post([&platform, label] { force_window_redraw(platform, label); });
  });
}

Result<Json> open_odds_window(App& app, const BridgeCall& call, const OddsWindowRequest& request) {
  RETURN_IF_ERROR(ensure_allowed(call.caller, "open_odds_window", {"*"}));
  const std::string label = odds_window_label(request.game_id);

  bool existed = run_on_event_loop(app.platform, [&] {
    auto window = app.platform.find_window(label);
    if (!window) return false;
    log_if_error(window->show(), "[overlay] show the odds window");
    log_if_error(window->focus(), "[overlay] focus the odds window");
    return true;
  });
  if (existed) return Json(nullptr);

  auto settings = settings::load_app_cache_or_default(app);
  std::optional<SavedOddsGeometry> saved;
  if (auto it = settings.odds_window_geom_by_slot.find(std::to_string(request.slot_id));
      it != settings.odds_window_geom_by_slot.end())
    saved = parse_saved_odds_geometry(it->second);

  // Built at scale 1; a scaled display gets its size and place again once its scale is known.
  const auto unscaled = plan_odds_window(request, saved, 1.0);
  platform::WindowOptions options;
  options.label = label;
  options.url = std::string(kAppOriginUrl) + "/commentary-overlay.html";
  options.title = "Tarvik Skelmar Odds";
  options.width = unscaled.width;
  options.height = unscaled.height;
  options.min_width = kOddsMinWidth;
  options.min_height = kOddsWindowMinHeight;
  options.position = unscaled.position;
  options.decorations = false;
  options.transparent = true;
  options.visible = true;
  options.always_on_top = settings.overlay_always_on_top.value_or(true);
  options.identity = platform::Identity::Overlay;
  options.bridge = platform::BridgeWorld::AppPage;
  options.context = platform::WebContextKind::App;
  // A small panel of text: drawn in software it looks the same, and its web process keeps no
  // graphics context and layer buffers, which cost a core's share and tens of MiB where the
  // desktop's GL runs in software.
  options.gpu_compositing = false;
  platform::UserScript script;
  script.source = odds_window_script(request);
  script.page_world = true;
  options.scripts.push_back(std::move(script));

  auto built = run_on_event_loop(app.platform, [&]() -> Status {
    RETURN_IF_ERROR(app.platform.create_window(options));
    auto window = app.platform.find_window(label);
    if (!window) return {};
    if (double scale = window->scale_factor(); scale != 1.0)
      apply_placement(*window, plan_odds_window(request, saved, scale));
    log_if_error(window->set_icon_rgba(config::kLoginIconSize, config::kLoginIconSize, config::login_icon_rgba()),
                 "[overlay] set the icon of the odds window");
    apply_window_identity(app.platform, *window, platform::Identity::Overlay);
    log_if_error(window->show(), "[overlay] show the odds window");
    log_if_error(window->focus(), "[overlay] focus the odds window");
    schedule_repaint(app, label);
    return {};
  });
  if (!built) return built.take_error();
  return Json(nullptr);
}

Result<Json> close_odds_window(App& app, const BridgeCall& call, int64_t game_id) {
  RETURN_IF_ERROR(ensure_allowed(call.caller, "close_odds_window", {"*"}));
  if (auto window = app.platform.find_window(odds_window_label(game_id)))
    log_if_error(window->close(), "[overlay] close the odds window");
  settings::AppCachePayload docked;
  docked.odds_detached = false;
  log_if_error(settings::save_app_cache(app, std::move(docked)), "[overlay] save the odds window as docked");
  emit_event(app, "odds-redock-" + std::to_string(game_id), Json(nullptr));
  return Json(nullptr);
}

}  // namespace

void force_window_redraw(platform::Platform& platform, const std::string& label) {
  auto window = platform.find_window(label);
  if (!window) return;
  auto size = window->outer_size();
  auto position = window->outer_position();
  if (!size || !position) return;
  uint32_t taller = size->height == UINT32_MAX ? size->height : size->height + 1;
  log_if_error(set_outer_size(*window, {size->width, taller}), "[overlay] redraw a window");
  log_if_error(set_outer_size(*window, *size), "[overlay] redraw a window");
  log_if_error(window->set_outer_position(*position), "[overlay] redraw a window");
}

void register_odds_window_commands(CommandTable& table) {
  table.add("open_odds_window", CommandKind::Async, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    OddsWindowRequest request;
    request.game_id = args.int64("gameId");
    request.slot_id = args.uint32("slotId");
    request.game_url = args.text("gameUrl");
    request.home = args.opt_text("ht").value_or("");
    request.away = args.opt_text("at").value_or("");
    request.pos_x = args.int32("posX");
    request.pos_y = args.int32("posY");
    request.width = args.uint32("width");
    request.height = args.uint32("height");
    if (!args.ok()) return args.error();
    return open_odds_window(app, call, request);
  });

  table.add("close_odds_window", CommandKind::Sync, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto game_id = args.int64("gameId");
    if (!args.ok()) return args.error();
    return close_odds_window(app, call, game_id);
  });
}

}  // namespace tarvik::overlay
