#include "updater/update_commands.hpp"

#include <algorithm>
#include <mutex>

#include "base/ascii.hpp"
#include "base/diagnostics.hpp"
#include "core/gate.hpp"
#include "base/web_url.hpp"
#include "settings/geometry_savers.hpp"
#include "updater/updater_settings.hpp"
#include "updater/updater_state.hpp"

namespace tarvik::updater {
namespace {

constexpr const char* kSessionOpen = "A session is already open.";
constexpr const char* kNothingPending = "No update is waiting to be installed.";
constexpr const char* kAlreadyInstalling = "An update is already being installed.";

struct Services {
  std::shared_ptr<UpdaterBackend> backend;
  std::function<nlohmann::ordered_json(App&)> plugins;
  std::function<void()> before_download_step;
};

bool main_window_open(App& app) {
  return run_on_event_loop(app.platform, [&app] { return app.platform.find_window("main") != nullptr; });
}

void start_update_check(const Services& services, App& app, const platform::BridgeCall& call, Answer answer) {
  Args args(call);
  auto requested = args.opt_uint64("timeoutSecs");
  if (!args.ok()) return answer(args.error());
  if (auto allowed = ensure_allowed(call.caller, "update_check", {"login", "main"}); !allowed)
    return answer(allowed.take_error());

  // A check leaves the install state alone: an install that is downloading goes on, and a check
  // meets no stale cancel request to clear (a cancel with nothing running records none).

  auto plugins = services.plugins(app);
  if (!updater_pubkey_is_set(plugins)) {
    diag::raw("[updater] plugins.updater.pubkey is not set to a real key; update check skipped\n");
    return answer(null_answer());
  }
  uint64_t seconds = requested.value_or(20);
  seconds = std::clamp<uint64_t>(seconds, 1, 60);
  App* handle = &app;
  auto built = build_updater(plugins, app.context.config.version, std::chrono::seconds(seconds),
                             [handle] { settings::save_main_window_geometry(*handle); });
  if (!built) {
    diag::raw("[updater] could not build the updater: " + built.error() + "\n");
    return answer(built.take_error());
  }
  services.backend->check(*built, [services, &app, answer](Result<std::optional<UpdateRecord>> outcome) {
    if (!outcome) {
      diag::raw("[updater] check failed: " + outcome.error() + "\n");
      return answer(outcome.take_error());
    }
    auto& pending = app.state.get<PendingUpdate>().update;
    if (!*outcome) {
      log_if_error(pending.with([](auto& stored) { stored.reset(); }), "[updater] clear the pending update");
      return answer(null_answer());
    }
    UpdateRecord& record = **outcome;
    // A copy that cannot install (not installed for this user) is not offered the update: it
    // would download the whole package only to fail afterwards.
    if (auto installable = services.backend->can_install(app); !installable) {
      diag::raw("[updater] update available: " + record.current_version + " -> " + record.version +
                ", not offered: " + installable.error() + "\n");
      log_if_error(pending.with([](auto& stored) { stored.reset(); }), "[updater] clear the pending update");
      return answer(null_answer());
    }
    Json info = {{"version", record.version},
                 {"current_version", record.current_version},
                 {"notes", record.notes ? Json(*record.notes) : Json(nullptr)}};
    diag::raw("[updater] update available: " + record.current_version + " -> " + record.version + "\n");
    log_if_error(pending.with([&](auto& stored) { stored = std::move(record); }), "[updater] keep the pending update");
    answer(std::move(info));
  });
}

// One install's race between its download and a cancel request: whichever comes first decides,
// under the mutex. A cancel that wakes the waiter before the move to Downloading only marks the
// race decided: the move then sees it and ends the install itself, so the state cannot be reset to
// Idle underneath it and a download never starts after "cancelled" was answered.
struct DownloadRace {
  std::mutex mutex;
  bool decided = false;
  bool downloading = false;  // the move to Downloading succeeded
  bool cancelled = false;    // a cancel request ended the download
  AbandonDownload abandon;
  uint64_t waiter = 0;
};

// Steps after the download: the second session check, the move to Installing, the install. An
// install that ends here removes its package before it answers.
void finish_install(const Services& services, App& app, bool from_login, const UpdateRecord& record,
                    DownloadedPackage& package, const Answer& answer) {
  auto fail = [&](const std::string& message) {
    package.discard();
    answer(reset_install_state(app, message));
  };
  if (from_login && main_window_open(app)) return fail(kSessionOpen);
  auto expected = UpdateState::Downloading;
  if (!app.state.get<UpdateControl>().state.compare_exchange_strong(expected, UpdateState::Installing))
    return fail("cancelled");
  diag::raw("[updater] installing " + record.version + "\n");
  if (auto installed = services.backend->install(app, record, package); !installed) return fail(installed.error());
  // The new version runs: this one ends without answering. The package goes first: the end of the
  // program does not wait for this worker to let go of it.
  package.discard();
  exit_app_on_main_thread(app);
}

// The download of an install that has moved to Downloading, on a worker: it does not start when a
// cancel request came first, and a request that lands while it starts abandons it.
void start_download(const Services& services, App& app, const std::shared_ptr<DownloadRace>& race, bool from_login,
                    const UpdateRecord& record, const Answer& answer) {
  {
    std::lock_guard<std::mutex> lock(race->mutex);
    if (race->decided) return;  // cancelled before its download started: already answered
  }
  auto abandon = services.backend->download(
      app, record,
      [services, &app, race, from_login, record, answer](Result<std::shared_ptr<DownloadedPackage>> package) {
        {
          std::lock_guard<std::mutex> lock(race->mutex);
          if (race->decided) return;  // a cancel request came first
          race->decided = true;
        }
        app.state.get<UpdateControl>().cancel_notify.forget(race->waiter);
        if (!package) return answer(reset_install_state(app, package.error()));
        auto file = std::move(package).value();
        app.workers.spawn([services, &app, from_login, record, file, answer] {
          finish_install(services, app, from_login, record, *file, answer);
        });
      });
  bool cancelled;
  {
    std::lock_guard<std::mutex> lock(race->mutex);
    race->abandon = abandon;
    cancelled = race->cancelled;
  }
  if (cancelled && abandon) abandon();
}

// Runs on the event loop as the call arrives, up to the move to Downloading (or the answer that
// ends the install before it): a cancel or a second install that the page sends right after it is
// handled after this and meets the install as asked for. Only the download goes to a worker.
void start_update_install(const Services& services, App& app, const platform::BridgeCall& call, Answer answer) {
  Args args(call);
  auto requested = args.opt_uint64("downloadTimeoutSecs");
  if (!args.ok()) return answer(args.error());
  if (auto allowed = ensure_allowed(call.caller, "update_install", {"login", "main"}); !allowed)
    return answer(allowed.take_error());
  bool from_login = call.caller.label == "login";
  if (from_login && main_window_open(app)) return answer(make_error(kSessionOpen));

  auto stored = app.state.get<PendingUpdate>().update.with([](auto& pending) { return pending; });
  if (!stored) return answer(stored.take_error());
  if (!*stored) return answer(make_error(kNothingPending));
  UpdateRecord record = std::move(**stored);
  record.headers = download_headers(record.url, std::move(record.headers), config::built_in_service_base_url());
  record.timeout = std::chrono::seconds(requested ? std::clamp<uint64_t>(*requested, 30, 1800) : 900);

  // Decided before anything is downloaded: a copy that cannot install does not fetch the package.
  if (auto installable = services.backend->can_install(app); !installable) return answer(installable.take_error());

  auto& control = app.state.get<UpdateControl>();
  // The waiter is registered before the install counts as running: a cancel request made once it
  // runs reaches it, even before the move to Downloading, without leaving anything recorded.
  auto race = std::make_shared<DownloadRace>();
  race->waiter = control.cancel_notify.wait([race, &app, answer] {
    AbandonDownload abandon;
    {
      std::lock_guard<std::mutex> lock(race->mutex);
      if (race->decided) return;
      race->decided = true;
      // Before the move to Downloading, that move sees the request and answers.
      if (!race->downloading) return;
      race->cancelled = true;
      abandon = race->abandon;
    }
    if (abandon) abandon();
    answer(reset_install_state(app, "cancelled"));
  });
  if (app.state.get<UpdateInstalling>().running.exchange(true)) {
    control.cancel_notify.forget(race->waiter);
    return answer(make_error(kAlreadyInstalling));
  }
  diag::raw("[updater] downloading " + record.version + "\n");

  if (services.before_download_step) services.before_download_step();

  {
    std::unique_lock<std::mutex> lock(race->mutex);
    auto expected = UpdateState::Idle;
    bool cancel_seen = race->decided;
    if (cancel_seen || !control.state.compare_exchange_strong(expected, UpdateState::Downloading)) {
      race->decided = true;
      lock.unlock();
      control.cancel_notify.forget(race->waiter);
      bool busy = !cancel_seen && expected != UpdateState::CancelRequested;
      return answer(reset_install_state(app, busy ? "busy" : "cancelled"));
    }
    race->downloading = true;
  }

  // The download's file and request are made on a worker, not on the event loop.
  app.workers.spawn([services, &app, race, from_login, record = std::move(record), answer] {
    start_download(services, app, race, from_login, record, answer);
  });
}

Result<Json> run_update_cancel(App& app, const platform::BridgeCall& call) {
  RETURN_IF_ERROR(ensure_allowed(call.caller, "update_cancel", {"login", "main"}));
  auto& control = app.state.get<UpdateControl>();
  for (;;) {
    UpdateState seen = control.state.load();
    if (seen == UpdateState::Installing) return Json("too_late");
    // No install under way: an install reaches Downloading (or has answered) while its call is
    // handled, so one asked for before this cancel is never here. Nothing is recorded, so a cancel
    // with nothing to cancel changes nothing; the wake-up reaches only an install that is between
    // its waiter and its move to Downloading.
    if (seen == UpdateState::Idle) {
      control.cancel_notify.notify_all();
      return Json("cancelled");
    }
    if (control.state.compare_exchange_strong(seen, UpdateState::CancelRequested)) {
      control.cancel_notify.notify_all();
      return Json("cancelled");
    }
  }
}

}  // namespace

Error reset_install_state(App& app, const std::string& message) {
  app.state.get<UpdateInstalling>().running.store(false);
  app.state.get<UpdateControl>().state.store(UpdateState::Idle);
  diag::raw("[updater] install not done: " + message + "\n");
  return make_error(message);
}

std::vector<std::pair<std::string, std::string>> download_headers(
    const std::string& url, std::vector<std::pair<std::string, std::string>> headers,
    std::string_view service_base_url) {
  auto target = parse_web_url(url);
  auto service = parse_web_url(service_base_url);
  bool keep = target && service && target->scheme == "https" && target->host && service->host &&
              *target->host == *service->host;
  if (!keep) std::erase_if(headers, [](const auto& header) { return ascii_iequals(header.first, "Authorization"); });
  return headers;
}

void register_update_commands(CommandTable& table, UpdaterSetup setup) {
  Services services{setup.backend ? setup.backend : make_release_backend(), setup.plugins, setup.before_download_step};
  if (!services.plugins) services.plugins = [](App& app) { return app.context.config.plugins; };
  table.add_deferred("update_check", [services](App& app, const platform::BridgeCall& call, Answer answer) {
    start_update_check(services, app, call, answer);
  });
  table.add_deferred(
      "update_install",
      [services](App& app, const platform::BridgeCall& call, Answer answer) {
        start_update_install(services, app, call, answer);
      },
      DeferredStart::OnArrival);
  table.add("update_cancel", CommandKind::Sync, run_update_cancel);
}

}  // namespace tarvik::updater
