#pragma once
// The game-window proxy as the program runs it: a CONNECT-only listener on 127.0.0.1:8888 that
// tunnels the game windows' connections through the upstream proxy the service assigned.
//
// Start rule: an assignment starts the listener when it is not running; while it runs, a new
// assignment replaces the upstream for new tunnels. The proxy URL and credential are handed out
// only while the listener is the program's own: when another program holds the port, game windows
// open without the proxy (one diagnostic line says so). Clients must present the per-run
// credential, which only the program's webviews are given.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "proxy_server/client_credential.hpp"
#include "proxy_server/proxy_limits.hpp"
#include "proxy_server/upstream_proxy.hpp"

namespace tarvik::proxy {

// How long open_game pauses after its call started the listener, before it builds the window.
inline constexpr std::chrono::milliseconds kProxyStartWait{300};

// What a game window's webview needs to use the proxy.
struct ProxyGrant {
  std::string url;              // the proxy URL, "http://127.0.0.1:8888"
  ClientCredential credential;  // the answer to the proxy's authentication challenge
  bool started_now = false;     // the listener was started by this call
};

struct GameProxyOptions {
  std::string listen_host = "127.0.0.1";
  uint16_t listen_port = 8888;  // 0: any free port (tests)
  ProxyLimits limits;
};

class GameProxy {
 public:
  explicit GameProxy(boost::asio::io_context& io, GameProxyOptions options = {});
  ~GameProxy();  // stops the listener; tunnels already open run to their end
  GameProxy(const GameProxy&) = delete;
  GameProxy& operator=(const GameProxy&) = delete;

  // Takes a usable assignment: starts the listener if it does not run, or routes new tunnels
  // through `upstream` if it does. Answers the grant for the game window, or none when the
  // listener cannot be the program's own. Safe from any thread.
  std::optional<ProxyGrant> use_upstream(UpstreamProxy upstream);

  bool listening() const;
  // The port the listener is bound to, while it listens.
  std::optional<uint16_t> port() const;

  // Closes the listener; the port is free when it returns (when called from a thread that is not
  // one of the context's own, while the context runs). Tunnels already open run to their end.
  void stop();

  // Shared with the accept loop, which outlives a call; defined in the source file.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tarvik::proxy
