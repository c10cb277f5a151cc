/*
 * Feeds literal byte strings to the head parsers on both sides of a CONNECT exchange and checks
 * the state, the parsed fields and the size of the head. The client side goes through
 * parse_client_head and is_connect_method, the upstream side through parse_upstream_answer. Both
 * parsers sort input into Complete, Incomplete or Malformed, and take a byte limit that a head
 * must fit in, terminator included. Most tests walk a table of cases, and the limit tests build
 * heads of an exact length instead. Nothing here opens a socket, so a failure points at parsing
 * alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "proxy_server/head_parsing.hpp"

namespace tarvik::proxy {
namespace {

constexpr std::size_t kLimit = 8192;

TEST(ProxyClientHead, ReadsTheRequestLineAndTheCredentialHeader) {
  struct Case {
    // The control bytes are hex escapes, and such an escape takes in every hex digit that follows
    // it. In the last row the z ends \x01; a letter such as b there would change the byte.
    std::string bytes;
    HeadState state;
    const char* method;
    const char* target;
    // Counts the blank line but nothing behind it, and is 0 unless the state is Complete. First
    // row: 34 bytes of request line, 23 of Host and 2 for the blank line give 59.
    std::size_t size;  // of a complete head
  } cases[] = {
      {"CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n", HeadState::Complete, "CONNECT",
       "example.com:443", 59},
      // bytes after the head are not part of it: they belong to the tunnel
      {"CONNECT example.com:443 HTTP/1.1\r\n\r\n\x16\x03\x01", HeadState::Complete, "CONNECT", "example.com:443", 36},
      {"connect a.example:443 HTTP/1.0\r\n\r\n", HeadState::Complete, "connect", "a.example:443", 34},
      {"CONNECT [::1]:443 HTTP/1.1\r\n\r\n", HeadState::Complete, "CONNECT", "[::1]:443", 30},
      {"GET http://example.com/ HTTP/1.1\r\nHost: example.com\r\n\r\n", HeadState::Complete, "GET",
       "http://example.com/", 55},
      // a body announced by the client is not read as part of the head
      {"CONNECT a:1 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", HeadState::Complete, "CONNECT", "a:1", 43},
      {"", HeadState::Incomplete, "", "", 0},
      {"CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n", HeadState::Incomplete, "", "", 0},
      {"CONNECT example.com:443\r\n\r\n", HeadState::Malformed, "", "", 0},
      {"\r\nCONNECT example.com:443 HTTP/1.1\r\n\r\n", HeadState::Malformed, "", "", 0},
      {"CONNECT example.com:443 HTTP/1.1 extra\r\n\r\n", HeadState::Malformed, "", "", 0},
      {"CONNECT\texample.com:443\tHTTP/1.1\r\n\r\n", HeadState::Malformed, "", "", 0},
      {"CONNECT example.com:443 HTTP/1.1\n\n", HeadState::Malformed, "", "", 0},
      {"CONNECT example.com:443 SSH/2.0\r\n\r\n", HeadState::Malformed, "", "", 0},
      {"CONNECT example.com:443 HTTP/1.1\r\nno colon here\r\n\r\n", HeadState::Malformed, "", "", 0},
      {std::string("CONNECT a:1 HTTP/1.1\r\nX: a\x01z\r\n\r\n"), HeadState::Malformed, "", "", 0},
  };
  for (const auto& c : cases) {
    auto head = parse_client_head(c.bytes, kLimit);
    EXPECT_EQ(head.state, c.state) << c.bytes;
    // Method and target stay empty for a head that is not Complete, even where the request line
    // could be read, as in the row that lacks a colon in its header.
    EXPECT_EQ(head.method, c.method) << c.bytes;
    EXPECT_EQ(head.target, c.target) << c.bytes;
    EXPECT_EQ(head.size, c.size) << c.bytes;
  }
}

TEST(ProxyClientHead, TakesTheProxyAuthorizationHeaderWhateverItsCase) {
  // The two spaces before and after the value must be trimmed, while the single space inside it
  // and the case of the token are kept.
  auto head = parse_client_head("CONNECT a:1 HTTP/1.1\r\nproxy-AUTHORIZATION:  Basic dTpw  \r\n\r\n", kLimit);
  ASSERT_EQ(head.state, HeadState::Complete);
  EXPECT_EQ(head.proxy_authorization, "Basic dTpw");
  // An absent header is nullopt, which is distinct from a header with an empty value.
  EXPECT_EQ(parse_client_head("CONNECT a:1 HTTP/1.1\r\n\r\n", kLimit).proxy_authorization, std::nullopt);
}

TEST(ProxyClientHead, MustEndWithinItsSizeBound) {
  const std::string line = "CONNECT a:1 HTTP/1.1\r\nX-Fill: ";
  // Builds exactly total bytes, so the filler shrinks by 4 when the terminator is added. With a
  // 30-byte start, an ended head of 8192 bytes holds 8158 x's. The subtraction is unsigned, so
  // total must be at least the start plus the terminator.
  auto head_of = [&](std::size_t total, bool ended) {
    std::string bytes = line + std::string(total - line.size() - (ended ? 4 : 0), 'x');
    if (ended) bytes += "\r\n\r\n";
    return bytes;
  };
  EXPECT_EQ(parse_client_head(head_of(kLimit, true), kLimit).state, HeadState::Complete);
  EXPECT_EQ(parse_client_head(head_of(kLimit - 1, false), kLimit).state, HeadState::Incomplete);
  // Once the limit is used up without a terminator, more bytes cannot help, so the answer changes
  // from Incomplete at 8191 bytes to Malformed at 8192.
  EXPECT_EQ(parse_client_head(head_of(kLimit, false), kLimit).state, HeadState::Malformed);
  // The terminator is present here but ends at byte 8202, so finding it is not enough: the whole
  // head has to fit.
  EXPECT_EQ(parse_client_head(head_of(kLimit + 10, true), kLimit).state, HeadState::Malformed);
}

TEST(ProxyClientHead, EveryCutOfACompleteHeadIsIncomplete) {
  const std::string bytes =
      "CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\nProxy-Authorization: Basic dTpw\r\n\r\n";
  // Covers the empty input and cuts inside the final \r\n\r\n. A prefix such as "CONNECT" has no
  // target yet, but it must not be judged Malformed, or a head that arrives in pieces would be
  // refused.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_EQ(parse_client_head(bytes.substr(0, cut), kLimit).state, HeadState::Incomplete) << cut;
  EXPECT_EQ(parse_client_head(bytes, kLimit).state, HeadState::Complete);
}

TEST(ProxyClientHead, ConnectMethodIgnoresOnlyAsciiCase) {
  struct Case {
    // The whole word has to match: one letter more, one letter less, or a zero in place of the O
    // is refused.
    const char* method;
    bool connect;
  } cases[] = {{"CONNECT", true}, {"connect", true}, {"CoNnEcT", true}, {"CONNECTS", false},
               {"CONNEC", false}, {"GET", false},    {"", false},       {"C0NNECT", false}};
  for (const auto& c : cases) EXPECT_EQ(is_connect_method(c.method), c.connect) << c.method;
}

TEST(ProxyUpstreamAnswer, AgreesOnlyToStatus200InHttp10Or11) {
  struct Case {
    const char* bytes;
    HeadState state;
    // Separate from state: a 407 answer, or even an SSH banner, ends properly and is Complete, yet
    // does not agree. The client parser is stricter and calls a bad first line Malformed.
    bool agreed;
    std::size_t size;
  } cases[] = {
      {"HTTP/1.1 200 Connection established\r\n\r\n", HeadState::Complete, true, 39},
      {"HTTP/1.0 200 Connection established\r\nProxy-agent: tinyproxy/1.11.1\r\n\r\n", HeadState::Complete, true, 70},
      {"HTTP/1.1 200\r\n\r\n", HeadState::Complete, true, 16},
      {"HTTP/1.1 200 OK\r\n\r\n\x16\x03\x03", HeadState::Complete, true, 19},
      {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"up\"\r\n\r\n<html>",
       HeadState::Complete, false, 84},
      {"HTTP/1.1 201 Created\r\n\r\n", HeadState::Complete, false, 24},
      {"HTTP/2.0 200 OK\r\n\r\n", HeadState::Complete, false, 19},
      {"http/1.1 200 OK\r\n\r\n", HeadState::Complete, false, 19},
      {"SSH-2.0-OpenSSH_9.2\r\n\r\n", HeadState::Complete, false, 23},
      {"HTTP/1.1 20", HeadState::Incomplete, false, 0},
      {"HTTP/1.1 200 OK\r\n", HeadState::Incomplete, false, 0},
      {"HTTP/1.1 200 OK\n\n", HeadState::Incomplete, false, 0},
      {"", HeadState::Incomplete, false, 0},
  };
  for (const auto& c : cases) {
    // Bare line feeds do not end a head here either, but this parser reports Incomplete for them
    // where the client parser reports Malformed.
    auto answer = parse_upstream_answer(c.bytes, 4096);
    EXPECT_EQ(answer.state, c.state) << c.bytes;
    EXPECT_EQ(answer.agreed, c.agreed) << c.bytes;
    EXPECT_EQ(answer.size, c.size) << c.bytes;
  }
}

TEST(ProxyUpstreamAnswer, MustEndWithinItsSizeBound) {
  const std::string start = "HTTP/1.1 200 OK\r\nX-Fill: ";
  std::string unended = start + std::string(4096 - start.size(), 'x');
  EXPECT_EQ(parse_upstream_answer(unended, 4096).state, HeadState::Malformed);
  EXPECT_EQ(parse_upstream_answer(unended.substr(0, 4095), 4096).state, HeadState::Incomplete);
  // Swaps the last four filler bytes for the terminator, so 4092 + 4 lands exactly on the limit,
  // which still counts as fitting.
  std::string ended = unended.substr(0, 4092) + "\r\n\r\n";
  EXPECT_EQ(parse_upstream_answer(ended, 4096).state, HeadState::Complete);
}

}  // namespace
}  // namespace tarvik::proxy
