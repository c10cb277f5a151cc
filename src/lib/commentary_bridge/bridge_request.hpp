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
//
// The header lines are read strictly, as HTTP/1.1 asks of a server: a head whose framing is in any
// doubt is malformed and refused whole, so that the bridge and its peer can never disagree on
// where a body ends. Malformed: a header line without a name and colon, white space in or before a
// name (a folded line included), a length value that is not plain decimal digits, more than one
// length line, any Transfer-Encoding line (chunked bodies are not read), more than one Host line.
struct BridgeHead {
  std::size_t head_end = 0;                    // index just past the first CR LF CR LF; 0 when there is none
  std::optional<std::size_t> declared_length;  // the length line's value, lowered to the cap; none without one
  std::string method;                          // the request line's first part
  std::optional<std::string> path;             // its second part
  std::optional<std::string> host;             // the Host line's value, white space trimmed
  bool malformed = false;                      // the head is refused whole (see above)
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

// A length value: white space around it trimmed, one or more decimal digits and nothing else. None
// when it does not read as one (a sign, a fraction, an empty value, an overflow).
std::optional<uint64_t> read_length_value(std::string_view value);

enum class BridgeRoute {
  Malformed,  // a malformed head (see BridgeHead)
  Delivery,   // POST (any letter case) to a path containing "commentary"
  Other,      // anything else, pre-flights (OPTIONS) included: the bridge serves no page
};
BridgeRoute route_of(const BridgeHead& head);

// The address a game's scraper posts to: "/commentary/<game id>/<token>". The game id is decimal,
// optionally negative; the token is what follows the last "/", up to a "?" if any.
struct DeliveryAddress {
  int64_t game_id = 0;
  std::string token;
};
std::optional<DeliveryAddress> read_delivery_address(std::string_view path);

// The delivery address named by a request line that has arrived whole (the bytes hold its LF):
// POST (any letter case) to a delivery path. None before the line has ended, or for another line.
// The bridge reads it as soon as it arrives, before the rest of the head.
std::optional<DeliveryAddress> delivery_line_address(std::string_view bytes);

// The path of the address the scraper of `game_id` is given.
std::string delivery_path(int64_t game_id, std::string_view token);

}  // namespace tarvik::commentary
