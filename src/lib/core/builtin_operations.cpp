/*
 * Answers the built-in event, window, webview and app operations that a page calls by name.
 * run_builtin_operation checks the caller's permission, looks the operation up in a fixed table,
 * finds the calling window and responds with what the handler returns. Handlers that take
 * arguments decode them through Args and test ok() before they act, so a bad argument changes
 * nothing. The status_answer overloads turn platform results into the JSON value or error that is
 * sent back.
 */
#include "core/builtin_operations.hpp"

#include <functional>
#include <map>

#include "core/args.hpp"
#include "core/gate.hpp"

namespace tarvik {
namespace {

using platform::BridgeCall;
using platform::Window;

Json size_json(const platform::Size& s) { return Json{{"width", s.width}, {"height", s.height}}; }
Json position_json(const platform::Position& p) { return Json{{"x", p.x}, {"y", p.y}}; }

// Callers name T explicitly, because it cannot be deduced from a plain function such as size_json
// passed where a std::function is expected.
template <class T>
Result<Json> status_answer(const Result<T>& r, const std::function<Json(const T&)>& to_json) {
  if (!r) return r.take_error();
  return to_json(*r);
}

// For operations without a value of their own: success is answered as JSON null.
Result<Json> status_answer(const Status& s) {
  if (!s) return s.take_error();
  return Json(nullptr);
}

using Operation = std::function<Result<Json>(App&, const BridgeCall&, Window*)>;

// Built on the first call and shared from then on. std::less<> lets the table be searched with a
// string_view without building a string.
const std::map<std::string, Operation, std::less<>>& operations() {
  static const std::map<std::string, Operation, std::less<>> kOperations{
      // The calling page starts or stops listening to an event (it unlistens when its last handler
      // for the name goes); events are handed only to pages that listen to them.
      {"event|listen",
       [](App&, const BridgeCall& call, Window* window) -> Result<Json> {
         Args args(call);
         auto event = args.text("event");
         if (!args.ok()) return args.error();
         // The window is not tested for null in the handlers, because run_builtin_operation calls
         // them only after it has found one.
         window->listen_to(event);
         return Json(nullptr);
       }},
      {"event|unlisten",
       [](App&, const BridgeCall& call, Window* window) -> Result<Json> {
         Args args(call);
         auto event = args.text("event");
         if (!args.ok()) return args.error();
         window->stop_listening_to(event);
         return Json(nullptr);
       }},
      {"event|emit",
       [](App& app, const BridgeCall& call, Window*) -> Result<Json> {
         Args args(call);
         auto event = args.text("event");
         // The key must be present, though its value may be null: a call without `payload` fails,
         // while one with a null payload emits null.
         auto payload = args.value("payload");
         if (!args.ok()) return args.error();
         // The event is only queued on the event loop, so the answer does not tell whether a page
         // received it.
         emit_event(app, event, payload);
         return Json(nullptr);
       }},
      {"event|emit_to",
       [](App& app, const BridgeCall& call, Window*) -> Result<Json> {
         Args args(call);
         auto target = args.text("target");
         auto event = args.text("event");
         auto payload = args.value("payload");
         if (!args.ok()) return args.error();
         // A target that names no window, or one that does not listen to the event, is no error:
         // nothing is delivered and the answer is still null.
         emit_event(app, event, payload, target);
         return Json(nullptr);
       }},
      {"window|minimize", [](App&, const BridgeCall&, Window* w) { return status_answer(w->minimize()); }},
      {"window|toggle_maximize",
       [](App&, const BridgeCall&, Window* w) { return status_answer(w->toggle_maximize()); }},
      {"window|internal_toggle_maximize",
       [](App&, const BridgeCall&, Window* w) { return status_answer(w->toggle_maximize()); }},
      {"window|close", [](App&, const BridgeCall&, Window* w) { return status_answer(w->close()); }},
      {"window|start_dragging", [](App&, const BridgeCall&, Window* w) { return status_answer(w->start_drag()); }},
      {"window|set_size",
       [](App&, const BridgeCall& call, Window* w) -> Result<Json> {
         Args args(call);
         double width = args.number("width");
         double height = args.number("height");
         // Both sizes are decoded before this test, so a call with one bad dimension leaves the
         // window's size as it was.
         if (!args.ok()) return args.error();
         return status_answer(w->set_inner_size(width, height));
       }},
      {"window|is_maximized",
       [](App&, const BridgeCall&, Window* w) -> Result<Json> { return Json(w->is_maximized()); }},
      {"window|is_minimized",
       [](App&, const BridgeCall&, Window* w) -> Result<Json> { return Json(w->is_minimized()); }},
      {"window|is_visible", [](App&, const BridgeCall&, Window* w) -> Result<Json> { return Json(w->is_visible()); }},
      {"window|scale_factor",
       [](App&, const BridgeCall&, Window* w) -> Result<Json> { return Json(w->scale_factor()); }},
      {"window|inner_size",
       [](App&, const BridgeCall&, Window* w) { return status_answer<platform::Size>(w->inner_size(), size_json); }},
      {"window|outer_size",
       [](App&, const BridgeCall&, Window* w) { return status_answer<platform::Size>(w->outer_size(), size_json); }},
      {"window|outer_position",
       [](App&, const BridgeCall&, Window* w) {
         return status_answer<platform::Position>(w->outer_position(), position_json);
       }},
      {"webview|set_webview_zoom",
       [](App&, const BridgeCall& call, Window* w) -> Result<Json> {
         Args args(call);
         double zoom = args.number("zoom");
         if (!args.ok()) return args.error();
         return status_answer(w->set_zoom(zoom));
       }},
      {"app|version",
       [](App& app, const BridgeCall&, Window*) -> Result<Json> {
         return Json(app.context.package.version.display());
       }},
      {"app|name", [](App& app, const BridgeCall&, Window*) -> Result<Json> { return Json(app.context.package.name); }},
      {"app|identifier",
       [](App& app, const BridgeCall&, Window*) -> Result<Json> { return Json(app.context.config.identifier); }},
  };
  return kOperations;
}

}  // namespace

void run_builtin_operation(App& app, BridgeCall call) {
  const std::string& full_name = call.name;
  // Permission comes before the lookup, so a caller that is refused gets the same kind of refusal
  // whether or not the operation exists.
  if (!app.context.permissions.allows(full_name, call.caller.label, caller_at_app_origin(call.caller))) {
    call.respond(make_error(config::acl_refusal(full_name)));
    return;
  }
  // Needs a name at least as long as kBuiltinPrefix, since substr throws when it starts past the
  // end. The view points into call.name, so `call` must stay in place until the answer is given.
  std::string_view operation = std::string_view(full_name).substr(config::kBuiltinPrefix.size());
  auto it = operations().find(operation);
  auto window = app.platform.find_window(call.caller.label);
  // A calling window that can no longer be found is answered like an unknown operation, which
  // keeps a null window away from the handlers.
  if (it == operations().end() || !window) {
    // "window|shake" is reported as "Command shake not found". Without a bar, find returns npos,
    // adding 1 wraps it to 0, and the whole name is kept.
    std::string_view bare = operation.substr(operation.find('|') + 1);
    call.respond(make_error("Command " + std::string(bare) + " not found"));
    return;
  }
  // The handler runs to its end on the current thread, while the local `window` still holds what
  // find_window returned.
  call.respond(it->second(app, call, window.get()));
}

}  // namespace tarvik
