// libFuzzer target for the commentary bridge's readers of untrusted bytes: the request head of the
// first read and the delivery address in its path. Besides memory and undefined-behaviour faults,
// it stops on any broken promise of the readers.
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
  require(head.declared_length <= kCap);
  if (head.head_end == 0) {
    // No head: nothing of it may count.
    require(head.method.empty() && !head.path && !head.host && head.declared_length == 0);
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
    if (route_of(head) != BridgeRoute::Other) require(head.path->find("commentary") != std::string::npos);
    if (auto address = read_delivery_address(*head.path)) {
      require(!address->token.empty() && address->token.find('/') == std::string::npos);
      require(address->token.find('?') == std::string::npos);
      require(head.path->starts_with("/commentary/"));
    }
  }
  // What follows the head never changes how the head reads.
  const BridgeHead alone = read_bridge_head(bytes.substr(0, head.head_end), kCap);
  require(alone.head_end == head.head_end && alone.method == head.method && alone.path == head.path &&
          alone.declared_length == head.declared_length && alone.host == head.host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_head(bytes);
  (void)read_delivery_address(bytes);
  (void)read_length_value(bytes);
  return 0;
}
