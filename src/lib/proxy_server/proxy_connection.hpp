#pragma once
// One client connection of the proxy: a single CONNECT request, checked and asked of the upstream
// proxy, then the tunnel until either side stops or both stay quiet too long.
#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "proxy_server/proxy_route.hpp"

namespace tarvik::proxy {

// Serves `client` to its end. Runs on the client socket's executor, which must be a strand (or a
// single-threaded context): the connection's sockets and timer share it. Reports nothing.
boost::asio::awaitable<void> handle_proxy_client(boost::asio::ip::tcp::socket client,
                                                 std::shared_ptr<const ProxyRoute> route);

}  // namespace tarvik::proxy
