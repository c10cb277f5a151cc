// libFuzzer target for the commentary bridge's readers of untrusted bytes: the collection of a
// request head from reads of any size, the head itself and the delivery address in its path.
// Besides memory and undefined-behaviour faults, it stops on any broken promise of the readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commentary_bridge/bridge_request.hpp"

using namespace tarvik::commentary;

namespace {

constexpr std::size_t kCap = 2097152;

void require(bool promise) {
  if (!promise) std::abort();
}

void check_head(std::string_view bytes) {
  const BridgeHead head = read_bridge_head(bytes, kCap);
  require(!head.declared_length || *head.declared_length <= kCap);
  if (head.head_end == 0) {
    // No head: nothing of it may count.
    require(head.method.empty() && !head.path && !head.host && !head.malformed && !head.declared_length);
    require(route_of(head) == BridgeRoute::Other);
    return;
  }
  require(head.head_end >= 4 && head.head_end <= bytes.size());
  require(bytes.substr(head.head_end - 4, 4) == "\r\n\r\n");
  require(bytes.substr(0, head.head_end - 4).find("\r\n\r\n") == std::string_view::npos);
  for (char c : head.method) require(c != ' ' && c != '\t' && c != '\r' && c != '\n');
  if (head.path) {
    require(!head.path->empty());
    for (char c : *head.path) require(c != ' ' && c != '\t' && c != '\r' && c != '\n');
    const BridgeRoute route = route_of(head);
    if (route == BridgeRoute::Delivery) require(head.path->find("commentary") != std::string::npos);
    if (auto address = read_delivery_address(*head.path)) {
      require(!address->token.empty() && address->token.find('/') == std::string::npos);
      require(address->token.find('?') == std::string::npos);
      require(head.path->starts_with("/commentary/"));
    }
  }
  // What follows the head never changes how the head reads.
  const BridgeHead alone = read_bridge_head(bytes.substr(0, head.head_end), kCap);
  require(alone.head_end == head.head_end && alone.method == head.method && alone.path == head.path &&
          alone.declared_length == head.declared_length && alone.host == head.host &&
          alone.malformed == head.malformed);
  require(head.malformed == (route_of(head) == BridgeRoute::Malformed));
}

// However the peer split its writes, the collector ends the head where one read of all the bytes
// would, keeps no more than its bound, and never reports an end that is not there.
void check_collector(std::string_view bytes) {
  if (bytes.empty()) return;
  // The first byte picks the read sizes (1 to 16 bytes) and the bound; the rest are the reads.
  const std::size_t step = static_cast<unsigned char>(bytes[0]) % 16 + 1;
  const std::size_t cap = static_cast<unsigned char>(bytes[0]) / 16 % 2 ? 64 : 65536;
  bytes.remove_prefix(1);
  HeadCollector collector(cap);
  for (std::size_t at = 0; at < bytes.size() && collector.state() == HeadCollector::State::More; at += step)
    collector.add(bytes.substr(at, step));
  const std::string_view kept = collector.bytes();
  require(kept.size() <= cap && bytes.substr(0, kept.size()) == kept);
  const auto end = bytes.substr(0, cap).find("\r\n\r\n");
  switch (collector.state()) {
    case HeadCollector::State::Complete:
      require(end != std::string_view::npos && collector.head_end() == end + 4 && collector.head_end() <= kept.size());
      require(read_bridge_head(kept, kCap).head_end == collector.head_end());
      break;
    case HeadCollector::State::TooLarge: require(end == std::string_view::npos && kept.size() == cap); break;
    case HeadCollector::State::More:
      require(end == std::string_view::npos && kept.size() == bytes.size() && kept.size() < cap);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_head(bytes);
  check_collector(bytes);
  (void)read_delivery_address(bytes);
  if (auto address = delivery_line_address(bytes)) {
    const auto lf = bytes.find('\n');
    require(lf != std::string_view::npos && !address->token.empty());
    require(bytes.substr(0, lf).find(address->token) != std::string_view::npos);
  }
  (void)read_length_value(bytes);
  return 0;
}
