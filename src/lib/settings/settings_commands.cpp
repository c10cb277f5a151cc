#include "settings/settings_commands.hpp"

#include <algorithm>
#include <array>

#include "base/ascii.hpp"
#include "base/diagnostics.hpp"
#include "core/gate.hpp"
#include "settings/app_cache_json.hpp"
#include "settings/password_keyring.hpp"
#include "settings/payload_reader.hpp"
#include "settings/settings_store.hpp"

namespace tarvik {
namespace settings {
namespace {

// The keys that a page outside the app origin (the scoreboard script in a game window) may change.
constexpr std::array<std::string_view, 6> kOutsideOriginKeys{"overlay_lines",        "iso_bg_opacity",
                                                             "iso_auto_width",       "iso_auto_height",
                                                             "overlay_latest_scale", "commentary_show_stats_by_slot"};

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool allowed_from_outside(const std::string& key) {
  return std::find(kOutsideOriginKeys.begin(), kOutsideOriginKeys.end(), key) != kOutsideOriginKeys.end();
}

// The first colour member, in ascending key order, that is not a hex colour, if any.
Status check_colours(const Json& object) {
  for (const auto& [key, value] : object.items()) {
    if (ends_with(key, "_color") && value.is_string()) {
      if (!is_hex_colour(value.get_ref<const std::string&>())) return make_error(key + ": not a hex colour");
    } else if (key == "event_colors" && value.is_object()) {
      for (const auto& [event, colour] : value.items())
        if (!colour.is_string() || !is_hex_colour(colour.get_ref<const std::string&>()))
          return make_error("event_colors: not a hex colour");
    }
  }
  return {};
}

bool present(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && !it->is_null();
}

// The checks before the update is read: shape, the outside-origin filter (with its "[guard] "
// line), the saved sign-in guard and the colours, in this order. Answers the object that passes.
Result<Json> check_settings_update(const platform::Caller& caller, Json payload) {
  if (!payload.is_object()) return make_error("Invalid cache payload.");

  if (!caller_at_app_origin(caller)) {
    size_t dropped = 0;
    for (auto it = payload.begin(); it != payload.end();) {
      if (allowed_from_outside(it.key())) {
        ++it;
      } else {
        it = payload.erase(it);
        ++dropped;
      }
    }
    if (dropped > 0)
      diag::line("[guard] set_app_cache dropped " + std::to_string(dropped) + " field(s) from webview '" +
                 caller.label + "' (not at the app origin)");
  }

  if (present(payload, "saved_username") || present(payload, "saved_password")) {
    RETURN_IF_ERROR(ensure_allowed(caller, "set_app_cache (saved login)", {"login"}));
  }

  RETURN_IF_ERROR(check_colours(payload));
  return payload;
}

Result<Json> get_app_cache(App& app) {
  ASSIGN_OR_RETURN(auto record, load_cache(app));
  record.saved_username.reset();
  record.saved_password.reset();
  return Json::parse(app_cache_to_json_compact(record));
}

// The saved user name from the file; the password the keyring holds for that user name, none
// without one (a password that an older version left in the file answers until the next write
// moves it to the keyring).
Result<Json> get_saved_login(App& app, const platform::Caller& caller) {
  RETURN_IF_ERROR(ensure_allowed(caller, "get_saved_login", {"login"}));
  ASSIGN_OR_RETURN(auto record, load_cache(app));
  std::optional<std::string> password = record.saved_password;
  if (record.saved_username) {
    if (auto kept = password_keyring()->lookup(*record.saved_username); kept && *kept) password = **kept;
  }
  Json answer = Json::object();
  answer["username"] = record.saved_username ? Json(*record.saved_username) : Json(nullptr);
  answer["password"] = password ? Json(*password) : Json(nullptr);
  return answer;
}

Result<Json> set_app_cache(App& app, const platform::Caller& caller, Json payload) {
  ASSIGN_OR_RETURN(auto checked, check_settings_update(caller, std::move(payload)));
  ASSIGN_OR_RETURN(auto update, read_app_cache_payload(checked));
  RETURN_IF_ERROR(save_app_cache(app, std::move(update)));
  return Json(nullptr);
}

}  // namespace

bool is_hex_colour(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() < 3 || text.size() > 8) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return hex_value(c) >= 0; });
}

}  // namespace settings

void register_settings_commands(CommandTable& table) {
  table.add("get_app_cache", CommandKind::Sync,
            [](App& app, const platform::BridgeCall&) -> Result<Json> { return settings::get_app_cache(app); });
  // On a worker: the keyring may ask the user to unlock it before it answers.
  table.add("get_saved_login", CommandKind::Async, [](App& app, const platform::BridgeCall& call) -> Result<Json> {
    return settings::get_saved_login(app, call.caller);
  });
  table.add("set_app_cache", CommandKind::Sync, [](App& app, const platform::BridgeCall& call) -> Result<Json> {
    Args args(call);
    Json payload = args.value("payload");
    if (!args.ok()) return args.error();
    return settings::set_app_cache(app, call.caller, std::move(payload));
  });
}

}  // namespace tarvik
