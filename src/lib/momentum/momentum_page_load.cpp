/*
 * Prepares a widget site page inside a dashboard. The page start gets just the script that hides
 * the header; later load events read the slot's zoom from the settings, hand slot and zoom to the
 * page as globals, and then run the scripts.
 */
#include "momentum/momentum_page_load.hpp"

#include <charconv>

#include "base/diagnostics.hpp"
#include "core/script_loader.hpp"
#include "momentum/momentum_placement.hpp"
#include "settings/settings_store.hpp"
#include "widget_site/widget_site.hpp"

namespace tarvik::momentum {

// std::to_chars ignores the locale, so the decimal separator is a point and the text is valid in a
// script.
std::string script_number(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "1";
  return std::string(buffer, end);
}

void on_momentum_widget_page_load(App& app, platform::Window& window, const platform::PageLoad& load, uint32_t slot) {
  if (!widget_site::is_sportradar_url(load.url)) return;
  // A failed load is logged and then goes through the same steps as a finished one.
  if (load.kind == platform::PageLoad::Kind::Failed)
    diag::line("[momentum] the widget page of dashboard " + std::to_string(slot) + " did not load: " + load.error);
  if (load.kind == platform::PageLoad::Kind::Started) {
    log_if_error(window.evaluate_script(script_loader().load("sir-momentum-hide-header-early.js")),
                 "[momentum] run a script in the momentum dashboard");
    return;
  }
  // Read anew on each load, so a zoom saved since the last page is applied. Clamped here because
  // the stored value is returned as it is.
  const double zoom = clamp_zoom(momentum_zoom(settings::load_app_cache_or_default(app), slot));
  // Both globals are set before the two scripts further down are run, so they are there when those
  // start.
  log_if_error(window.evaluate_script("window.__momentumSlotId = " + std::to_string(slot) + ";"),
               "[momentum] run a script in the momentum dashboard");
  log_if_error(window.evaluate_script("window.__momentumZoom = " + script_number(zoom) + ";"),
               "[momentum] run a script in the momentum dashboard");
  log_if_error(window.set_zoom(zoom), "[momentum] zoom the momentum dashboard");
  log_if_error(window.evaluate_script(script_loader().load("sir-momentum-zoom-tracker.js")),
               "[momentum] run a script in the momentum dashboard");
  log_if_error(window.evaluate_script(script_loader().load("sir-momentum-widget-isolation.js")),
               "[momentum] run a script in the momentum dashboard");
}

}  // namespace tarvik::momentum
