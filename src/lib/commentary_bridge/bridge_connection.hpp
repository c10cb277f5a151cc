#pragma once
// One connection to the bridge: one request, one reply, then the connection is closed.
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "commentary_bridge/bridge_limits.hpp"
#include "commentary_bridge/delivery_token.hpp"
#include "core/app.hpp"

namespace tarvik::commentary {

struct BridgeConnection;

// What every connection of one listener shares: read-only after the listener starts, except the
// places of the connections being served.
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

  // The places: connections whose request line has not shown a game's token yet, oldest first, and
  // the count of those whose line has.
  std::mutex places_mutex;
  std::list<std::weak_ptr<BridgeConnection>> untrusted;
  std::size_t trusted = 0;
};

// The connections being served: those whose request line showed a game's token and the others,
// and among the others those that have lost their claim to their place.
struct BridgePlaces {
  std::size_t with_token = 0;
  std::size_t without_token = 0;
  std::size_t claim_lost = 0;
};
BridgePlaces count_places(BridgeService& service);

// Gives the accepted connection a place (see `BridgeLimits::max_connections`) and serves its one
// request on the connection's own strand: a delivery is checked, stored and answered, and
// announced only after its whole reply was written. Called by the accept loop.
void start_bridge_connection(boost::asio::ip::tcp::socket client, std::shared_ptr<BridgeService> service);

}  // namespace tarvik::commentary
