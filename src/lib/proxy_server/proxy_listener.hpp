#pragma once
// The proxy's accept loop: every accepted connection is served on a strand of its own.
#include <functional>
#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "proxy_server/proxy_route.hpp"

namespace tarvik::proxy {

// Accepts connections on `listener` (bound and listening, made on the context's own executor)
// until an accept fails, then closes the listener, which frees the port, and calls `on_end` with
// the failure. Closing the listener from the loop's strand is how the loop is stopped. Each
// connection is served on a strand of its own; connections already running go on.
boost::asio::awaitable<void> run_proxy_server(std::shared_ptr<boost::asio::ip::tcp::acceptor> listener,
                                              std::shared_ptr<const ProxyRoute> route,
                                              std::function<void(boost::system::error_code)> on_end);

}  // namespace tarvik::proxy
