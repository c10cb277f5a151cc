#pragma once
// One connection to the bridge: one request, one reply, then the connection is closed.
#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <memory>
#include <string>

#include "commentary_bridge/bridge_limits.hpp"
#include "commentary_bridge/delivery_token.hpp"
#include "core/app.hpp"

namespace tarvik::commentary {

// What every connection of one listener shares: read-only after the listener starts, except the
// count of connections being served.
struct BridgeService {
  BridgeService(App& application, std::shared_ptr<const DeliveryKey> delivery_key, BridgeLimits bounds,
                std::string host_text)
      : app(application), key(std::move(delivery_key)), limits(bounds), host(std::move(host_text)) {}

  App& app;
  const std::shared_ptr<const DeliveryKey> key;
  const BridgeLimits limits;
  // The Host value a delivery must carry ("127.0.0.1:<port>"): a page that reaches the loopback
  // address through a name of its own (DNS rebinding) names another host.
  const std::string host;
  std::atomic<std::size_t> open_connections{0};
};

// Serves the request on `client`: a delivery is checked, stored and answered, and announced only
// after its whole reply was written. Runs on the connection's own strand.
boost::asio::awaitable<void> handle_bridge_request(boost::asio::ip::tcp::socket client,
                                                   std::shared_ptr<BridgeService> service);

}  // namespace tarvik::commentary
