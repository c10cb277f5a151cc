#pragma once
// One commentary delivery to the loopback bridge on a fresh connection, as an outside writer sends
// it; shared by the bridge's benchmarks.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "loopback_socket.hpp"

// Sends `request` whole and reads the answer to its end; true when the bridge accepted it.
inline bool deliver(uint16_t port, const std::string& request) {
  int fd = bench::connect_loopback(port);
  if (fd < 0) return false;
  bool accepted = false;
  if (bench::send_all(fd, request)) {
    std::string reply;
    char buffer[512];
    for (;;) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(n));
    }
    accepted = reply.starts_with("HTTP/1.1 200 OK");
  }
  ::close(fd);
  return accepted;
}
