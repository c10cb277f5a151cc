#include "program/open_game.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "commentary_bridge/commentary_commands.hpp"
#include "commentary_bridge/scraper_script.hpp"
#include "configuration/icon_pixels.hpp"
#include "core/delayed_task.hpp"
#include "core/gate.hpp"
#include "core/script_loader.hpp"
#include "core/web_process_watch.hpp"
#include "core/window_identity.hpp"
#include "games/game_stores.hpp"
#include "games/game_window_plan.hpp"
#include "program/game_page_load.hpp"
#include "proxy_server/game_proxy_assignment.hpp"
#include "proxy_server/proxy_info_reader.hpp"
#include "service/service_requests.hpp"
#include "settings/settings_store.hpp"
#include "match_data/match_data_state.hpp"

namespace tarvik {
namespace {

using platform::BridgeCall;

struct OpenGameArgs {
  std::string server_base_url;
  std::string token;
  std::string game_url;
  int64_t game_id = 0;
  std::optional<std::string> home;
  std::optional<std::string> away;
  std::optional<int64_t> pi_id;
};

template <class T>
std::optional<T> slot_entry(const std::map<std::string, T>& map, uint32_t slot) {
  auto it = map.find(std::to_string(slot));
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// What the service's proxy-info reply grants the game window: the local proxy's settings for the
// webview, and whether the listener was started just now (it is then given a moment to listen).
struct ProxyStep {
  std::optional<platform::ProxySettings> proxy;
  bool started_now = false;
};

// Reads the proxy-info reply and makes the local proxy route through the assigned upstream. None:
// the window opens without a proxy.
ProxyStep proxy_step(ProgramServices& services, const Result<http::HttpReply>& reply) {
  if (!reply) return {};
  auto grant = proxy::grant_for_proxy_info(services.game_proxy, reply->text);
  auto port = services.game_proxy.port();
  if (!grant || !port) return {};
  return {
      platform::ProxySettings{grant->url, "127.0.0.1", *port, grant->credential.username, grant->credential.password},
      grant->started_now};
}

// Closes an earlier window of the same game and waits until its close was handled, so that it
// frees its slot and saves its geometry before the new window takes a slot.
void close_earlier_window(App& app, const std::string& label) {
  run_on_event_loop(app.platform, [&] {
    if (auto earlier = app.platform.find_window(label))
      log_if_error(earlier->close(), "[games] close the game's earlier window");
  });
}

// What the game window is built from, worked out before the bridge's start-up wait.
struct GameWindowPlan {
  int64_t game_id = 0;
  uint32_t slot = 0;
  std::string label;
  std::string title;
  std::string game_url;
  platform::Position first;
  std::optional<games::SavedGeometry> saved;
  bool always_on_top = true;
  std::optional<platform::ProxySettings> proxy;
  std::chrono::milliseconds renavigate_delay{0};
  std::chrono::milliseconds page_commit_within{0};
  StoppedPageNotice stopped;
};

Result<Json> build_game_window(App& app, const GameWindowPlan& plan) {
  platform::WindowOptions options;
  options.label = plan.label;
  options.url = "about:blank";
  options.title = plan.title;
  options.width = 360;
  options.height = 640;
  options.min_width = 200;
  options.min_height = 150;
  options.position = plan.first;
  options.user_agent = std::string(service::kDesktopUserAgent);
  options.decorations = false;
  options.transparent = true;
  options.visible = true;
  options.always_on_top = plan.always_on_top;
  options.identity = platform::Identity::Overlay;
  options.bridge = platform::BridgeWorld::Private;
  options.context = plan.proxy ? platform::WebContextKind::GameProxied : platform::WebContextKind::GameDirect;
  // A game window stays on its page and never goes back, so it keeps no page it left in memory.
  options.page_cache = false;
  // A game window shows one small card over a page whose own layout it hides: drawn in software it
  // looks the same, and its web process saves the graphics context and layer buffers that GPU
  // compositing keeps per process.
  options.gpu_compositing = false;
  // Game windows share web processes, eight to a process: each process costs tens of MiB before it
  // shows anything, which is most of what a game window costs on its own, while eight cards with
  // their pages keep well within one process's thread.
  options.windows_per_web_process = 8;
  options.scripts = game_window_scripts(plan.game_id, plan.slot);
  // The card's whole style sheet at the user level, where none of the page's rules, inline styles or
  // animations outweighs it; the card's later sheets follow it there (iso_set_card_sheet).
  options.user_style_sheet = script_loader().load("card-style.css");
  // The window is the card's: a page's element never takes it over as fullscreen.
  options.page_fullscreen = false;
  // Nor does a page's view transition, which would picture the page over the card while it runs (and
  // in a window drawn without GPU compositing may leave the window undrawn).
  options.view_transitions = false;
  // The game page's load is watched until it commits (see GamePageLoad); the checks run on timers
  // and find the window again by label.
  const std::string name = "game " + std::to_string(plan.game_id);
  auto page =
      std::make_shared<GamePageLoad>(plan.label, plan.game_url, name, plan.renavigate_delay, plan.page_commit_within);
  page->check_later = [&app, weak = std::weak_ptr<GamePageLoad>(page)](std::chrono::milliseconds delay, int navigation,
                                                                       GamePageLoad::Check which) {
    run_after(app, delay, [&app, weak, navigation, which] {
      if (auto watched = weak.lock()) watched->check(app.platform, navigation, which);
    });
  };
  options.on_page_load = [page](platform::Window&, const platform::PageLoad& load) { page->observe(load); };
  // The window stays on the game's site, and the engine shows no menu over the card: its context
  // menu would offer to go back (to about:blank) or elsewhere, and a page's list would open over it.
  options.accept_page = [page](platform::Window&, const std::string& url) { return page->accepts(url); };
  options.engine_menus = false;
  // The inner frames' scraper delivers through the window's own handler, for the window's game.
  options.on_frames_message = [&app, game_id = plan.game_id, label = plan.label](platform::Window&,
                                                                                 const std::string& message) {
    commentary::take_frames_message(app, game_id, label, message);
  };

  const auto& proxy = plan.proxy;
  const auto& saved = plan.saved;
  auto built = run_on_event_loop(app.platform, [&]() -> Status {
    if (proxy) app.platform.set_game_proxy(proxy);
    ASSIGN_OR_RETURN(auto created, app.platform.create_window(options));
    auto window = created;
    log_if_error(window->set_icon_rgba(config::kLoginIconSize, config::kLoginIconSize, config::login_icon_rgba()),
                 "[games] set the icon of the game window");
    apply_window_identity(app.platform, *window, platform::Identity::Overlay);
    if (saved) {
      log_if_error(
          window->set_inner_size(saved->width / window->scale_factor(), saved->height / window->scale_factor()),
          "[games] resize the game window");
      log_if_error(window->set_outer_position({saved->x, saved->y}), "[games] move the game window");
    }
    log_if_error(page->start(window), "[games] navigate the game window");
    watch_web_process(app, plan.label, name, plan.stopped);
    return {};
  });
  if (!built) {
    // A window that could not be built gives its slot back at once.
    games::release_game_slot(app.state.game_slots, plan.game_id, plan.slot);
    return built.take_error();
  }
  return Json(nullptr);
}

// The steps after the proxy is settled: the slot, the commentary bridge, then (after the bridge's
// start-up wait, on a timer rather than a sleeping worker) the window and its navigation.
void open_game_window(App& app, ProgramServices& services, const OpenGameArgs& a, const std::string& game_url,
                      const std::optional<platform::ProxySettings>& proxy, const Answer& answer) {
  GameWindowPlan plan;
  plan.game_id = a.game_id;
  plan.game_url = game_url;
  plan.label = games::game_label(a.game_id);
  plan.title = games::game_title(a.home, a.away);
  plan.proxy = proxy;
  plan.renavigate_delay = services.open_game_delays.renavigate;
  plan.page_commit_within = services.open_game_delays.page_commit;

  if (auto kept = app.state.app_state.server_url.with([&](auto& url) { url = a.server_base_url; }); !kept)
    return answer(kept.take_error());

  close_earlier_window(app, plan.label);
  auto slot_taken = games::take_game_slot(app.state.game_slots, a.game_id);
  if (!slot_taken) return answer(slot_taken.take_error());
  if (!*slot_taken) return answer(make_error("No free slot available. Close a game window to open another."));
  plan.slot = **slot_taken;

  auto settings = settings::load_app_cache_or_default(app);
  auto coords = slot_entry(settings.browser_coords, plan.slot);
  auto first = games::initial_position(coords, plan.slot);
  plan.first = platform::Position{first.x, first.y};
  plan.saved = games::saved_game_geometry(coords, slot_entry(settings.browser_widths, plan.slot),
                                          slot_entry(settings.browser_heights, plan.slot), plan.slot);
  plan.always_on_top = settings.overlay_always_on_top.value_or(true);
  plan.stopped = games::stopped_page_notice(settings.language);

  // The loopback bridge serves outside writers that hold a game's token; the game window's own
  // frames deliver through its message handlers instead.
  if (services.start_commentary_bridge) services.start_commentary_bridge(app);
  auto wait = std::make_shared<boost::asio::steady_timer>(app.workers.io(), services.open_game_delays.bridge_start);
  wait->async_wait([wait, &app, plan = std::move(plan), answer](const boost::system::error_code& ec) {
    if (ec) {
      games::release_game_slot(app.state.game_slots, plan.game_id, plan.slot);
      return answer(make_error(ec.message()));
    }
    Result<Json> outcome = make_error("open_game failed");
    try {
      outcome = build_game_window(app, plan);
    } catch (const std::exception& e) {
      games::release_game_slot(app.state.game_slots, plan.game_id, plan.slot);
      outcome = make_error(e.what());
    }
    answer(std::move(outcome));
  });
}

// Answers with the window step's outcome, also when it failed unexpectedly (it runs as a worker task,
// where nothing else would catch the failure).
void finish_open_game(App& app, ProgramServices& services, const OpenGameArgs& a, const std::string& game_url,
                      const std::optional<platform::ProxySettings>& proxy, const Answer& answer) {
  try {
    open_game_window(app, services, a, game_url, proxy, answer);
  } catch (const std::exception& e) {
    answer(make_error(e.what()));
  }
}

void start_proxy_request(App& app, ProgramServices& services, const OpenGameArgs& a, const Answer& answer) {
  if (a.pi_id)
    log_if_error(
        app.state.get<match_data::GamePiIdStore>().match_ids.with([&](auto& ids) { ids[a.game_id] = *a.pi_id; }),
        "[games] remember the game's match id");

  std::string base = games::without_trailing_slashes(a.server_base_url);
  auto settings = settings::load_app_cache_or_default(app);
  auto game_url = games::compose_game_url(a.server_base_url, a.game_url, settings.commentary_language);
  if (!game_url) return answer(game_url.take_error());

  auto request = service::signed_in_get(base, proxy::kProxyInfoPath, a.token);
  http::start_transfer(
      request, service::request_limits(), [&app, &services, a, url = *game_url, answer](Result<http::HttpReply> reply) {
        // The transfer thread only hands the reply on; the rest runs as a worker task.
        boost::asio::post(app.workers.io(), [&app, &services, a, url, answer, reply = std::move(reply)]() {
          auto step = proxy_step(services, reply);
          if (!step.started_now) return finish_open_game(app, services, a, url, step.proxy, answer);
          auto timer =
              std::make_shared<boost::asio::steady_timer>(app.workers.io(), services.open_game_delays.proxy_start);
          timer->async_wait(
              [timer, &app, &services, a, url, answer, proxy = step.proxy](const boost::system::error_code&) {
                finish_open_game(app, services, a, url, proxy, answer);
              });
        });
      });
}

// Opens a game: checks the caller, builds the game URL, then asks the service for the account's
// proxy without holding a worker while the service answers; a proxy started just now gets its
// start-up moment on a timer, not a sleeping worker. A second open of a game that is still being
// opened (a double click) answers at once and leaves the first one to make the window, so that
// the two never race for the game's window and slot.
void start_open_game(App& app, ProgramServices& services, const BridgeCall& call, const OpenGameArgs& a,
                     Answer answer) {
  if (auto allowed = ensure_allowed(call.caller, "open_game", {"main"}); !allowed) return answer(allowed.take_error());
  if (!services.opening_games.begin(a.game_id)) return answer(Json(nullptr));
  Answer done = [&services, game_id = a.game_id, answer](Result<Json> outcome) {
    services.opening_games.finish(game_id);
    answer(std::move(outcome));
  };
  try {
    start_proxy_request(app, services, a, done);
  } catch (const std::exception& e) {
    done(make_error(e.what()));
  }
}

}  // namespace

std::vector<platform::UserScript> game_window_scripts(int64_t game_id, uint32_t slot) {
  std::vector<platform::UserScript> scripts;
  const std::string scraper = commentary::commentary_scraper_text();
  // The card's scripts are told that its style sheets are at the user level of the window.
  scripts.push_back({"window.__ISOLATE_SCRAPER=true; window.__isoUserSheets=true; " +
                     commentary::commentary_scrape_script(game_id, slot)});
  platform::UserScript top{scraper + "\n" + script_loader().load("isolation.js") + "\n" +
                           script_loader().load("odds-inject.js")};
  top.shared = true;
  scripts.push_back(std::move(top));
  scripts.push_back({commentary::inner_frames_scrape_script(game_id, slot), true, true});
  platform::UserScript frames{scraper, true, true};
  frames.shared = true;
  scripts.push_back(std::move(frames));
  return scripts;
}

void register_open_game(CommandTable& table, ProgramServices& services) {
  table.add_deferred("open_game", [&services](App& app, const BridgeCall& call, Answer answer) {
    Args args(call);
    OpenGameArgs a;
    a.server_base_url = args.text("serverBaseUrl");
    a.token = args.text("token");
    a.game_url = args.text("gameUrl");
    a.game_id = args.int64("gameId");
    a.home = args.opt_text("ht");
    a.away = args.opt_text("at");
    a.pi_id = args.opt_int64("piId");
    if (!args.ok()) return answer(args.error());
    start_open_game(app, services, call, a, std::move(answer));
  });
}

}  // namespace tarvik
