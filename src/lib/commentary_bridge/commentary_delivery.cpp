/*
 * Carries one commentary delivery from a JSON value to an emitted event. deliver_commentary writes
 * the value out once, and that shared text passes through store_commentary, which may hold it
 * back, and announce_commentary, which parks it in its event's slot. From there announce_next, on
 * the event loop, and end_pause, on a worker's timer, take turns until a pause ends with nothing
 * waiting. Several threads reach the slots, so they are touched only under announcements_mutex,
 * which is released before anything is emitted.
 */
#include "commentary_bridge/commentary_delivery.hpp"
#include "commentary_bridge/commentary_state.hpp"

#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <limits>

namespace tarvik::commentary {

std::optional<GameId> delivery_game_id(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find("gameId");
  if (it == value.end()) return std::nullopt;
  // The unsigned test comes first because is_number_integer also holds for unsigned values:
  // 9223372036854775808 would otherwise reach get<int64_t> and turn negative.
  if (it->is_number_unsigned()) {
    const auto id = it->get<uint64_t>();
    if (id > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<GameId>(id);
  }
  if (it->is_number_integer()) return it->get<int64_t>();
  return std::nullopt;
}

std::string commentary_event_name(std::optional<GameId> game_id) {
  if (!game_id) return "commentary-items";
  return "commentary-items-" + std::to_string(*game_id);
}

std::size_t commentary_rows(const Json& value) {
  if (!value.is_object()) return 0;
  auto it = value.find("commentaries");
  return it != value.end() && it->is_array() ? it->size() : 0;
}

std::optional<Delivery> store_commentary(CommentaryStore& store, GameId game_id, Delivery delivery,
                                         const DeliverySource& source, std::size_t rows,
                                         std::chrono::steady_clock::time_point now) {
  auto kept_or_new = store.values.with([&](auto& values) -> std::optional<Delivery> {
    auto [it, fresh] = values.try_emplace(game_id);
    KeptCommentary& kept = it->second;
    // With 300 rows kept from another sender 2 s ago, a delivery of 5 rows stops here, while one
    // of 300 rows passes. A refusal leaves `at` untouched, so the kept sender's silence goes on
    // counting.
    if (!fresh && kept.source != source.name && rows < kept.rows && now - kept.at < kSilentSenderAfter)
      return std::nullopt;
    // A new entry has a null delivery, so `fresh` must be tested before the texts are compared.
    if (fresh || kept.delivery->text() != delivery->text()) kept.delivery = delivery;
    kept.source = source.name;
    kept.rows = rows;
    kept.at = now;
    return kept.delivery;
  });
  // The outer optional is empty when the store was skipped; an empty inner one is the refusal
  // above and is passed on.
  if (!kept_or_new) return delivery;
  return *kept_or_new;
}

namespace {

void announce_next(App& app, const std::string& event);

// After the pause: the delivery that came meanwhile goes out, or the event is free again.
void end_pause(App& app, const std::string& event) {
  CommentaryStore& store = app.state.get<CommentaryStore>();
  {
    std::lock_guard lock(store.announcements_mutex);
    auto it = store.announcements.find(event);
    if (it == store.announcements.end()) return;
    if (!it->second.waiting) {
      // Erasing the slot also clears `busy`, so the next delivery of this event starts a new round
      // at once.
      store.announcements.erase(it);
      return;
    }
  }
  announce_next(app, event);
}

// Hands the waiting delivery of `event` to the event loop, which emits it and starts the pause.
void announce_next(App& app, const std::string& event) {
  app.platform.post([&app, event] {
    CommentaryStore& store = app.state.get<CommentaryStore>();
    Delivery latest;
    {
      std::lock_guard lock(store.announcements_mutex);
      auto it = store.announcements.find(event);
      if (it == store.announcements.end()) return;
      // The slot stays in the map and busy, so deliveries that arrive during the emit and the
      // pause only wait in it.
      latest = std::move(it->second.waiting);
      it->second.waiting.reset();
    }
    if (latest) emit_event_text_now(app.platform, event, *latest);
    auto pause = std::make_shared<boost::asio::steady_timer>(app.workers.io(), kAnnouncementPause);
    // The handler holds the timer's own pointer, because destroying the timer would cancel the
    // wait.
    pause->async_wait([pause, &app, event](const boost::system::error_code& ec) {
      if (!ec) end_pause(app, event);
    });
  });
}

}  // namespace

void announce_commentary(App& app, std::optional<GameId> game_id, Delivery delivery) {
  CommentaryStore& store = app.state.get<CommentaryStore>();
  std::string event = commentary_event_name(game_id);
  {
    std::lock_guard lock(store.announcements_mutex);
    CommentaryAnnouncement& slot = store.announcements[event];
    slot.waiting = std::move(delivery);
    // A round is already running and will pick this delivery up. With deliveries at 0, 20 and 60
    // ms, the first goes out at once, the third replaces the second, and it goes out when the
    // pause ends.
    if (slot.busy) return;
    slot.busy = true;
  }
  announce_next(app, event);
}

bool deliver_commentary(App& app, const Json& value, const DeliverySource& source) {
  const auto game_id = delivery_game_id(value);
  std::optional<Delivery> delivery = std::make_shared<const JsonText>(value);
  // Checked before storing, so an oversized delivery cannot displace the kept one; a text of
  // exactly kLongestDelivery bytes passes.
  if ((*delivery)->text().size() > kLongestDelivery) return false;
  if (game_id)
    delivery = store_commentary(app.state.get<CommentaryStore>(), *game_id, *delivery, source, commentary_rows(value));
  if (delivery) announce_commentary(app, game_id, std::move(*delivery));
  // Also true when the store kept another sender's delivery and nothing was announced.
  return true;
}

}  // namespace tarvik::commentary
