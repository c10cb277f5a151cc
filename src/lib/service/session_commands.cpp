// The session and identity commands: who is signed in, where the odds feed lives, which machine
// and program version this is, and the sign-in page's own close.
#include "configuration/app_context.hpp"
#include "core/gate.hpp"
#include "service/feed_address.hpp"
#include "service/machine_id.hpp"
#include "service/service_commands.hpp"

namespace tarvik {
namespace {

using Text = std::optional<std::string>;

// An absent value becomes JSON null while a present but empty string stays "", so the page can
// tell the two apart.
Json text_or_null(const Text& value) { return value ? Json(*value) : Json(nullptr); }

// A copy of one field of the session, taken under that field's own lock only.
Result<Text> copy_of(Guarded<Text>& field) {
  // The lambda returns by value, so the result stays valid after the lock is released.
  return field.with([](Text& value) { return value; });
}

Result<Json> get_session(App& app, const platform::BridgeCall& call) {
  // The caller check comes first, so a refused window gets its error before any session field is
  // read.
  RETURN_IF_ERROR(ensure_allowed(call.caller, "get_session", {"main"}));
  // Each copy takes and releases its own lock before the next one begins, so the handler does not
  // hold two at once.
  ASSIGN_OR_RETURN(auto session_id, copy_of(app.state.app_state.session_id));
  ASSIGN_OR_RETURN(auto username, copy_of(app.state.app_state.username));
  Json answer = Json::object();
  answer["session_id"] = text_or_null(session_id);
  answer["username"] = text_or_null(username);
  return answer;
}

Result<Json> get_websocket_config(App& app, const platform::BridgeCall& call) {
  RETURN_IF_ERROR(ensure_allowed(call.caller, "get_websocket_config", {"main", "commentary-*", "odds-*"}));
  ASSIGN_OR_RETURN(auto stored_url, copy_of(app.state.app_state.server_url));
  std::string server_url = service::feed_base_url(stored_url, config::built_in_service_base_url());
  ASSIGN_OR_RETURN(auto session_id, copy_of(app.state.app_state.session_id));
  Json answer = Json::object();
  answer["server_url"] = server_url;
  // The token is the session id itself, and it is null when no id is stored.
  answer["token"] = text_or_null(session_id);
  return answer;
}

Result<Json> get_machine_id(App&, const platform::BridgeCall& call) {
  RETURN_IF_ERROR(ensure_allowed(call.caller, "get_machine_id", {"login"}));
  return Json(service::machine_id_from_file());
}

Result<Json> close_window(App& app, const platform::BridgeCall& call) {
  RETURN_IF_ERROR(ensure_allowed(call.caller, "close_window", {"login"}));
  auto window = app.platform.find_window("login");
  // A sign-in window that is already gone counts as success, so closing twice gives the same null
  // answer; a window that is found but fails to close returns the error.
  if (!window) return Json(nullptr);
  RETURN_IF_ERROR(window->close());
  return Json(nullptr);
}

}  // namespace

void register_session_commands(CommandTable& table) {
  // Where a handler calls ensure_allowed, it repeats the name registered here, so a rename has to
  // change both.
  table.add("get_session", CommandKind::Sync, get_session);
  table.add("get_websocket_config", CommandKind::Sync, get_websocket_config);
  table.add("get_machine_id", CommandKind::Sync, get_machine_id);
  table.add("get_app_version", CommandKind::Sync, [](App& app, const platform::BridgeCall&) -> Result<Json> {
    return Json(app.context.package.version.display());
  });
  table.add("close_window", CommandKind::Sync, close_window);
}

}  // namespace tarvik
