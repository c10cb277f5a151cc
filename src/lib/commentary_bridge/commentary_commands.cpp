#include "commentary_bridge/commentary_commands.hpp"

#include <boost/asio/post.hpp>

#include "commentary_bridge/commentary_delivery.hpp"
#include "core/gate.hpp"
#include "core/json_pull.hpp"
#include "commentary_bridge/commentary_state.hpp"

namespace tarvik::commentary {
namespace {

using platform::BridgeCall;

// A bookmaker page may call push_commentary from its game window, but only for that window's own
// game: outside the app origin a delivery must carry the game id of the caller's `game-<id>` label.
Status admit_delivery(const BridgeCall& call, std::optional<GameId> game_id) {
  if (game_id) return ensure_own_game(call.caller, "push_commentary", *game_id);
  // No window is labelled with the empty text, so only app-origin callers pass.
  return ensure_own_window(call.caller, "push_commentary", "");
}

Result<Json> push_commentary(App& app, const BridgeCall& call) {
  Args args(call);
  Json payload = args.value("payload");
  if (!args.ok()) return args.error();
  RETURN_IF_ERROR(admit_delivery(call, delivery_game_id(payload)));
  if (!deliver_commentary(app, payload, DeliverySource::command(call.caller.label)))
    return make_error("push_commentary: the delivery is longer than " + std::to_string(kLongestDelivery) + " bytes");
  return null_answer();
}

Result<Json> get_latest_commentary(App& app, const BridgeCall& call) {
  Args args(call);
  const int64_t game_id = args.int64("gameId");
  if (!args.ok()) return args.error();
  return lookup_json_by_game(app.state.get<CommentaryStore>(), game_id);
}

}  // namespace

namespace {

// Reads one frames message: a delivery of the window's own game is kept and announced.
void read_frames_message(App& app, GameId window_game, const std::string& window_label, std::string_view message) {
  JsonPull pull(message);
  auto value = pull.read_json_value();
  if (!value || !pull.finish() || !value->is_object()) return;
  auto frame = value->find("frame");
  auto payload = value->find("payload");
  if (frame == value->end() || !frame->is_string() || payload == value->end()) return;
  if (delivery_game_id(*payload) != window_game) return;
  deliver_commentary(app, *payload, DeliverySource::frame(window_label, frame->get<std::string>()));
}

// The window's reader: reads the waiting message until none waits.
void read_waiting_frames_messages(App& app, GameId window_game, const std::string& window_label) {
  CommentaryStore& store = app.state.get<CommentaryStore>();
  for (;;) {
    std::string message;
    {
      std::lock_guard lock(store.frames_mutex);
      auto it = store.frames_messages.find(window_label);
      if (it == store.frames_messages.end()) return;
      if (!it->second.waiting) {
        store.frames_messages.erase(it);
        return;
      }
      message = std::move(it->second.message);
      it->second.message = std::string();
      it->second.waiting = false;
    }
    read_frames_message(app, window_game, window_label, message);
  }
}

}  // namespace

void take_frames_message(App& app, GameId window_game, const std::string& window_label, std::string message) {
  if (message.size() > kLongestDelivery) return;
  CommentaryStore& store = app.state.get<CommentaryStore>();
  {
    std::lock_guard lock(store.frames_mutex);
    WaitingFramesMessage& slot = store.frames_messages[window_label];
    slot.message = std::move(message);
    slot.waiting = true;
    if (slot.reading) return;
    slot.reading = true;
  }
  boost::asio::post(app.workers.io(), [&app, window_game, window_label] {
    read_waiting_frames_messages(app, window_game, window_label);
  });
}

void register_commentary_commands(CommandTable& table) {
  table.add("push_commentary", CommandKind::Sync, push_commentary);
  table.add("get_latest_commentary", CommandKind::Sync, get_latest_commentary);
}

}  // namespace tarvik::commentary
