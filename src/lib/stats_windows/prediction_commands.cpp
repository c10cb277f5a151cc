#include "settings/settings_store.hpp"
#include "stats_windows/outside_caller.hpp"
#include "stats_windows/panel_window.hpp"
#include "stats_windows/prediction_payload.hpp"
#include "stats_windows/stats_windows_commands.hpp"
#include "stats_windows/stats_state.hpp"

// One prediction details window for the whole program; the last request wins. The game id of a
// request only says who asked: it is not kept.
namespace tarvik::stats_windows {
namespace {

using platform::BridgeCall;

constexpr const char* kLabel = "prediction-details";
constexpr const char* kEvent = "prediction-details-data";
constexpr const char* kRefresh =
    "typeof window.__refreshPredictionDetails === 'function' && window.__refreshPredictionDetails();";

constexpr PanelWindowKind kWindow{
    kLabel, "prediction-details.html", "Added time prediction", 750, 400, 400, 200, place_or_origin};

Result<Json> open_prediction_details_window(App& app, OpenPredictionDetailsPayload request) {
  PredictionDetailsData details{std::move(request.total_label), std::move(request.lines),
                                std::move(request.raw_payload)};
  Json event_payload = prediction_details_to_json(details);
  log_if_error(app.state.get<PredictionDetailsStore>().details.with(
                   [&](std::optional<PredictionDetailsData>& stored) { stored = std::move(details); }),
               "[stats] store the prediction details");

  bool exists = run_on_event_loop(app.platform, [&] { return app.platform.find_window(kLabel) != nullptr; });
  std::optional<SavedPlace> saved;
  if (!exists) {
    // The settings matter only for a window still to be built, so a settings file that cannot be
    // read never keeps an open window from being updated.
    ASSIGN_OR_RETURN(auto cache, settings::load_cache(app));
    saved = SavedPlace{cache.prediction_popup_x, cache.prediction_popup_y, cache.prediction_popup_width,
                       cache.prediction_popup_height};
  }
  return run_on_event_loop(app.platform, [&]() -> Result<Json> {
    if (saved && !app.platform.find_window(kLabel)) {
      RETURN_IF_ERROR(build_panel_window(app, kWindow, *saved));
    }
    // A window closed since the check above has nothing to present.
    (void)present_panel(app, kLabel, kEvent, event_payload, kRefresh);
    return Json(nullptr);
  });
}

Json prediction_details_data(App& app) {
  auto copy =
      app.state.get<PredictionDetailsStore>().details.with([](std::optional<PredictionDetailsData>& stored) -> Json {
        return stored ? prediction_details_to_json(*stored) : Json(nullptr);
      });
  return copy ? *copy : Json(nullptr);
}

}  // namespace

void register_prediction_commands(CommandTable& table) {
  table.add("open_prediction_details_window", CommandKind::Async, [](App& app, const BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto request = args.record<OpenPredictionDetailsPayload>("payload", read_prediction_payload);
    if (!args.ok()) return args.error();
    if (auto admitted = admit_for_game(call.caller, "open_prediction_details_window", Json(request->game_id));
        !admitted)
      return admitted.take_error();
    return open_prediction_details_window(app, std::move(*request));
  });
  table.add("get_prediction_details_data", CommandKind::Sync,
            [](App& app, const BridgeCall&) -> Result<Json> { return prediction_details_data(app); });
}

}  // namespace tarvik::stats_windows
