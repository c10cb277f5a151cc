/*
 * Checks the proxy's rules that need no connection: which hosts it refuses, the fixed replies, the
 * request sent to the upstream, and the credential a client must present. basic_token links
 * several of them, as it encodes the upstream login and also builds the header values that
 * authorizes is tested with. Expected texts are mostly compared whole, so a changed byte in a
 * reply or request shows up here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "proxy_server/blocked_host.hpp"
#include "proxy_server/client_credential.hpp"
#include "proxy_server/proxy_messages.hpp"

namespace tarvik::proxy {
namespace {

TEST(ProxyBlockedHost, RefusesTheHostAndItsSubdomainsWhateverTheCaseOrTrailingDot) {
  struct Case {
    const char* target;
    bool blocked;
  } cases[] = {
      {"googletagmanager.com:443", true},
      {"googletagmanager.com", true},
      {"www.googletagmanager.com:443", true},
      {"a.b.googletagmanager.com", true},
      {"GoogleTagManager.COM:443", true},
      {"WWW.GOOGLETAGMANAGER.COM", true},
      {"googletagmanager.com.:443", true},
      {"www.googletagmanager.com.", true},
      {"notgoogletagmanager.com:443", false},
      {"googletagmanager.com.evil.example:443", false},
      {"googletagmanager.co:443", false},
      {"example.com:443", false},
      {"[::1]:443", false},
      {"", false},
      {":443", false},
      {".googletagmanager.com:443", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_blocked_proxy_host(c.target), c.blocked) << c.target;
}

TEST(ProxyMessages, FixedRepliesAreCompleteHttpAnswers) {
  EXPECT_EQ(kBadRequestReply.size(), 66u);
  EXPECT_EQ(kBadGatewayReply.size(), 66u);
  EXPECT_TRUE(kProxyAuthRequiredReply.starts_with("HTTP/1.1 407 Proxy Authentication Required\r\n"));
  EXPECT_NE(kProxyAuthRequiredReply.find("\r\nProxy-Authenticate: Basic realm=\""), std::string_view::npos);
  // A zero length and a closing connection tell the client that no body follows and that it must
  // reconnect to try again.
  EXPECT_TRUE(kProxyAuthRequiredReply.ends_with("\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
}

TEST(ProxyMessages, BasicTokenIsPaddedBase64OfUserColonPassword) {
  struct Case {
    const char* user;
    const char* password;
    // Empty credentials still encode the colon, one byte that becomes "Og==". Text is encoded byte
    // by byte: the last row is 5 + 1 + 2 = 8 bytes, which gives 12 characters with one pad.
    const char* token;
  } cases[] = {
      {"", "", "Og=="},
      {"alice", "s3cret", "YWxpY2U6czNjcmV0"},
      {"user", "p:ss", "dXNlcjpwOnNz"},
      {"jos\xC3\xA9", "\xC3\xA7", "am9zw6k6w6c="},
  };
  for (const auto& c : cases) EXPECT_EQ(basic_token(c.user, c.password), c.token) << c.user;
}

TEST(ProxyMessages, UpstreamRequestCarriesTheTargetAndTheUpstreamCredentialsOnly) {
  UpstreamProxy upstream{"proxy.example", 3128, "alice", "s3cret"};
  // Comparing the full text also proves that no further header is sent, so an extra one would fail
  // this test.
  EXPECT_EQ(upstream_connect_request("bookmaker.example:443", upstream),
            "CONNECT bookmaker.example:443 HTTP/1.1\r\n"
            "Host: bookmaker.example:443\r\n"
            "Proxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n"
            "Connection: keep-alive\r\n\r\n");
}

TEST(ProxyClientCredential, EachRunHasItsOwnRandomPassword) {
  std::set<std::string> passwords;
  for (int i = 0; i < 4; ++i) {
    auto credential = make_client_credential();
    EXPECT_FALSE(credential.username.empty());
    EXPECT_EQ(credential.password.size(), 48u);
    EXPECT_EQ(credential.password.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The set drops duplicates, so a final size of 4 means that no two passwords were equal.
    passwords.insert(credential.password);
  }
  EXPECT_EQ(passwords.size(), 4u);
}

TEST(ProxyClientCredential, OnlyBasicAuthorizationWithTheCredentialPasses) {
  const ClientCredential credential{"tarvik-game-window", "0123abcd"};
  const std::string token = basic_token(credential.username, credential.password);
  struct Case {
    // The scheme name matches in any case and may be followed by several spaces, but at least one
    // is required. The token must match exactly: an added x, a missing first character, or a
    // password that differs in its last digit is refused.
    std::optional<std::string> header;
    bool passes;
  } cases[] = {
      {"Basic " + token, true},
      {"basic " + token, true},
      {"BASIC   " + token, true},
      {std::nullopt, false},
      {"", false},
      {"Basic", false},
      {"Basic ", false},
      {"Bearer " + token, false},
      {"Basic" + token, false},
      {"Basic " + token + "x", false},
      {"Basic " + token.substr(1), false},
      {"Basic " + basic_token(credential.username, "0123abce"), false},
      {"Basic " + basic_token("someone-else", credential.password), false},
  };
  for (const auto& c : cases) EXPECT_EQ(authorizes(c.header, credential), c.passes) << c.header.value_or("(none)");
}

}  // namespace
}  // namespace tarvik::proxy
