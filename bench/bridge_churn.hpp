#pragma once
// Connections to the loopback bridge that carry no game's token and come back as soon as they are
// closed, as a hostile local process makes them: each peer connects, sends what its kind sends and
// holds the connection until the bridge ends it, then connects again at once. Shared by the
// bridge's benchmarks and by its test that a writer with the token is never kept out.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "loopback_socket.hpp"

namespace bench {

enum class ChurnKind {
  Idle,      // sends nothing
  SlowHead,  // a request head one byte every 50 ms, never reaching the end of its request line
  SlowBody,  // a whole head without a token at once, then its body one byte every 50 ms
};

inline const char* churn_name(ChurnKind kind) {
  switch (kind) {
    case ChurnKind::Idle: return "idle";
    case ChurnKind::SlowHead: return "slow head";
    case ChurnKind::SlowBody: return "slow body";
  }
  return "";
}

class ChurningPeers {
 public:
  // `count` peers of `kind` against the bridge on 127.0.0.1:`port`, their requests aimed at the
  // delivery address of game `game_id` with a token that is not the game's.
  ChurningPeers(uint16_t port, ChurnKind kind, int count, int64_t game_id) {
    const std::string path = "POST /commentary/" + std::to_string(game_id) + "/";
    if (kind == ChurnKind::SlowHead) trickle_ = path + std::string(200, '0');
    if (kind == ChurnKind::SlowBody) {
      first_ = path + std::string(64, '0') + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nContent-Length: 100000\r\n\r\n";
      trickle_ = std::string(1000, ' ');
    }
    for (int i = 0; i < count; ++i) peers_.emplace_back([this, port] { churn(port); });
  }
  ~ChurningPeers() { stop(); }
  ChurningPeers(const ChurningPeers&) = delete;
  ChurningPeers& operator=(const ChurningPeers&) = delete;

  // Connections made so far.
  int64_t connections() const { return connections_.load(); }
  // Connections the bridge has ended so far.
  int64_t ended() const { return ended_.load(); }

  void stop() {
    running_ = false;
    for (auto& peer : peers_)
      if (peer.joinable()) peer.join();
  }

 private:
  void churn(uint16_t port) {
    while (running_) {
      const int fd = connect_loopback(port);
      if (fd < 0) continue;
      ++connections_;
      if (!send_all(fd, first_) || held_until_ended(fd)) ++ended_;
      ::close(fd);
    }
  }

  // Trickles its bytes until the bridge ends the connection (true) or the run ends (false).
  bool held_until_ended(int fd) {
    std::size_t sent = 0;
    while (running_) {
      pollfd wait{fd, POLLIN, 0};
      const int ready = ::poll(&wait, 1, 50);
      if (ready < 0) return false;
      if (ready > 0) {
        char sink[512];
        if (::recv(fd, sink, sizeof sink, 0) <= 0) return true;
        continue;
      }
      if (sent < trickle_.size() && ::send(fd, trickle_.data() + sent++, 1, MSG_NOSIGNAL) != 1) return true;
    }
    return false;
  }

  std::string first_;
  std::string trickle_;
  std::atomic<bool> running_{true};
  std::atomic<int64_t> connections_{0};
  std::atomic<int64_t> ended_{0};
  std::vector<std::thread> peers_;
};

}  // namespace bench
