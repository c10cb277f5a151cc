#pragma once
// The commentary bridge as the program runs it: a loopback HTTP endpoint on 127.0.0.1:17889 to
// which the inner frames of game windows post their scraped commentary.
//
// Start rule: the first start binds the port at once and accepts for the rest of the run; every
// later start finds it running. The delivery address (with the game's token) is handed to a
// scraper only while the program's own listener holds the port: when another program holds it,
// scrapers get no address and nothing is posted there.
#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "commentary_bridge/bridge_connection.hpp"
#include "commentary_bridge/bridge_limits.hpp"
#include "core/app.hpp"

namespace tarvik::commentary {

struct CommentaryBridgeOptions {
  std::string listen_host = "127.0.0.1";
  uint16_t listen_port = 17889;  // 0: any free port (tests)
  BridgeLimits limits;
};

class CommentaryBridge {
 public:
  explicit CommentaryBridge(boost::asio::io_context& io, CommentaryBridgeOptions options = {});
  ~CommentaryBridge();  // stops the listener
  CommentaryBridge(const CommentaryBridge&) = delete;
  CommentaryBridge& operator=(const CommentaryBridge&) = delete;

  // Binds and starts accepting when the program's listener does not run yet; writes one
  // "[commentary] " line either way. Deliveries are stored in, and announced through, `app`.
  // Answers whether the program's own listener holds the port. Safe from any thread.
  bool start(App& app);

  // The address the scraper of `game_id` posts to, while the program's own listener runs.
  std::optional<std::string> delivery_url(GameId game_id) const;
  std::optional<uint16_t> port() const;

  using Places = BridgePlaces;
  Places places() const;

  // Closes the listener (connections being served run to their end).
  void stop();

  // Shared with the accept loop, which outlives a call; defined in the source file.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tarvik::commentary
