#pragma once
// Reading of the bridge's requests: collecting the head from reads of any size, pure functions over
// the head's bytes and over the request path. The connection reads, these decide.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::commentary {

// What a request head says. A head that did not end, or that is not valid UTF-8, has no text: no
// method, no path, no declared length, no Host.
struct BridgeHead {
  std::size_t head_end = 0;         // index just past the first CR LF CR LF; 0 when there is none
  std::size_t declared_length = 0;  // the first length line's value, lowered to the cap; 0 when none
  std::string method;               // the request line's first part
  std::optional<std::string> path;  // its second part
  std::optional<std::string> host;  // the first Host line's value, white space trimmed
  bool host_repeated = false;       // more than one Host line: the request is refused whole
};

// Collects a request head from the connection's reads, however the peer split its writes. The
// bytes that came after the head's end in the same read stay in `bytes()` as the start of the body.
class HeadCollector {
 public:
  enum class State {
    More,      // the head has not ended yet
    Complete,  // the head ended: `head_end()` is just past its CR LF CR LF
    TooLarge,  // `cap` bytes came without an end of the head
  };
  explicit HeadCollector(std::size_t cap) : cap_(cap) {}

  // Appends one read (at most what `room()` allows is kept) and answers the state.
  State add(std::string_view read);
  // How many more bytes the head may take.
  std::size_t room() const { return cap_ - bytes_.size(); }
  State state() const { return state_; }
  const std::string& bytes() const { return bytes_; }
  std::size_t head_end() const { return head_end_; }

 private:
  std::size_t cap_;
  std::string bytes_;
  std::size_t searched_ = 0;  // no head end starts before this index
  std::size_t head_end_ = 0;
  State state_ = State::More;
};

// Reads the head at the start of `bytes`. `length_cap` lowers a larger declared body length.
BridgeHead read_bridge_head(std::string_view bytes, std::size_t length_cap);

// The part of a header line after its first 15 bytes (the value of a "content-length:" line,
// untrimmed); empty for a shorter line.
std::string_view content_length_value(std::string_view line);

// A length value: white space around it trimmed, an unsigned decimal integer with an optional
// leading "+". None when it does not read as one (also when it overflows).
std::optional<uint64_t> read_length_value(std::string_view value);

enum class BridgeRoute {
  Malformed,  // a head that names its Host twice: which one was meant is not known
  Delivery,   // POST (any letter case) to a path containing "commentary"
  Preflight,  // OPTIONS (any letter case) to such a path
  Other,
};
BridgeRoute route_of(const BridgeHead& head);

// The address a game's scraper posts to: "/commentary/<game id>/<token>". The game id is decimal,
// optionally negative; the token is what follows the last "/", up to a "?" if any.
struct DeliveryAddress {
  int64_t game_id = 0;
  std::string token;
};
std::optional<DeliveryAddress> read_delivery_address(std::string_view path);

// The path of the address the scraper of `game_id` is given.
std::string delivery_path(int64_t game_id, std::string_view token);

}  // namespace tarvik::commentary
