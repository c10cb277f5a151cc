// libFuzzer target for the proxy's readers of untrusted bytes: the client's request head, the
// upstream's answer head and the blocked-host test on the target. Besides memory and undefined-
// behaviour faults, it stops on any broken promise of the readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "proxy_server/blocked_host.hpp"
#include "proxy_server/head_parsing.hpp"

using namespace tarvik::proxy;

namespace {

constexpr std::size_t kHeadLimit = 8192;
constexpr std::size_t kAnswerLimit = 4096;

void require(bool promise) {
  if (!promise) std::abort();
}

void check_client_head(std::string_view bytes) {
  const ClientHead head = parse_client_head(bytes, kHeadLimit);
  if (head.state == HeadState::Incomplete) require(bytes.size() < kHeadLimit);
  if (head.state != HeadState::Complete) return;
  require(head.size >= 4 && head.size <= bytes.size() && head.size <= kHeadLimit);
  require(bytes.substr(head.size - 4, 4) == "\r\n\r\n");
  require(!head.method.empty() && !head.target.empty());
  // The target goes into the upstream request as it stands: it must not be able to break a line.
  for (char c : head.target) require(c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0');
  (void)is_blocked_proxy_host(head.target);
  // The head alone reads the same, and any cut of it is unfinished.
  const ClientHead alone = parse_client_head(bytes.substr(0, head.size), kHeadLimit);
  require(alone.state == HeadState::Complete && alone.size == head.size && alone.target == head.target &&
          alone.method == head.method && alone.proxy_authorization == head.proxy_authorization);
  require(parse_client_head(bytes.substr(0, head.size - 1), kHeadLimit).state == HeadState::Incomplete);
}

void check_upstream_answer(std::string_view bytes) {
  const UpstreamAnswer answer = parse_upstream_answer(bytes, kAnswerLimit);
  if (answer.state == HeadState::Incomplete) require(bytes.size() < kAnswerLimit);
  if (answer.state != HeadState::Complete) {
    require(!answer.agreed);
    return;
  }
  require(answer.size >= 4 && answer.size <= bytes.size() && answer.size <= kAnswerLimit);
  require(bytes.substr(answer.size - 4, 4) == "\r\n\r\n");
  if (answer.agreed) require(bytes.starts_with("HTTP/1.1 200") || bytes.starts_with("HTTP/1.0 200"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_client_head(bytes);
  check_upstream_answer(bytes);
  (void)is_blocked_proxy_host(bytes);
  return 0;
}
