#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "loopback_http_double.hpp"
#include "core/http_transfer.hpp"
#include "service/service_requests.hpp"

namespace tarvik::service {
namespace {

using namespace tarvik::http;  // the transfer these requests go through
using testing::CannedReply;
using testing::LoopbackHttpDouble;

// Short bounds so that the time-out and size cases end quickly.
HttpLimits test_limits() {
  HttpLimits limits;
  limits.connect_timeout = std::chrono::milliseconds(2000);
  limits.total_timeout = std::chrono::milliseconds(400);
  limits.max_reply_bytes = 64 * 1024;
  return limits;
}

TEST(ServiceHttpTransfer, ASignedInRequestSendsItsHeadersInOrder) {
  LoopbackHttpDouble service;
  service.reply_with({CannedReply::Mode::Answer, 200, "[]"});
  auto reply = perform_transfer(signed_in_get(service.base_url() + "//", "/api/all-games?limit=1000&offset=0", "tok-1"),
                                test_limits());
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->text, "[]");

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.raw.substr(0, request.raw.find("\r\n")), "GET /api/all-games?limit=1000&offset=0 HTTP/1.1");
  EXPECT_EQ(request.header_names(), (std::vector<std::string>{"Host", "User-Agent", "Accept", "Authorization"}));
  EXPECT_EQ(request.header("User-Agent"), std::string(kDesktopUserAgent));
  EXPECT_EQ(kDesktopUserAgent.size(), 111u);
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(request.body, "");
}

TEST(ServiceHttpTransfer, AJsonPostSendsItsBodyAsGiven) {
  LoopbackHttpDouble service;
  service.reply_with({CannedReply::Mode::Answer, 401, R"({"message":"no"})"});
  const std::string body = R"({"password":" p\"w ","username":"ana"})";
  auto reply = perform_transfer(json_post(service.base_url(), "/api/login", body), test_limits());
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->status, 401);
  EXPECT_EQ(reply->text, R"({"message":"no"})");

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/login");
  EXPECT_EQ(requests[0].header_names(),
            (std::vector<std::string>{"Host", "User-Agent", "Accept", "Content-Type", "Content-Length"}));
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body, body);
  EXPECT_TRUE(requests[0].raw.ends_with("\r\n\r\n" + body));
}

TEST(ServiceHttpTransfer, ABadServiceEndsInAnErrorText) {
  const size_t cap = test_limits().max_reply_bytes;
  struct Case {
    const char* name;
    CannedReply reply;
    const char* error;  // nullptr: the reply arrives
  } cases[] = {
      {"hang", {CannedReply::Mode::Stall}, kTimedOut},
      {"closed without a reply", {CannedReply::Mode::CloseWithoutReply}, "send"},
      {"body cut short", {CannedReply::Mode::CutBody, 200, "[{\"id\":1}"}, kBodyError},
      {"announced too large", {CannedReply::Mode::Answer, 200, std::string(cap + 1, ' ')}, kReplyTooLarge},
      {"streamed too large", {CannedReply::Mode::Chunked, 200, std::string(cap + 1, ' ')}, kReplyTooLarge},
      {"just under the cap", {CannedReply::Mode::Chunked, 200, std::string(cap, ' ')}, nullptr},
  };
  for (const auto& c : cases) {
    LoopbackHttpDouble service;
    service.reply_with(c.reply);
    std::string url = service.base_url() + "/api/login";
    auto reply = perform_transfer(json_post(service.base_url(), "/api/login", "{}"), test_limits());
    if (!c.error) {
      ASSERT_TRUE(reply.ok()) << c.name << ": " << reply.error();
      EXPECT_EQ(reply->text.size(), cap) << c.name;
      continue;
    }
    ASSERT_FALSE(reply.ok()) << c.name;
    std::string expected = std::string(c.error) == "send" ? "error sending request for url (" + url + ")" : c.error;
    EXPECT_EQ(reply.error(), expected) << c.name;
    EXPECT_EQ(service.requests().size(), 1u) << c.name;
  }
}

TEST(ServiceHttpTransfer, ARefusedConnectionNamesTheRequestUrl) {
  std::string base = "http://127.0.0.1:" + std::to_string(testing::refused_port());
  auto reply = perform_transfer(signed_in_get(base + "/", "/api/all-games?limit=1000&offset=0", "t"), test_limits());
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "error sending request for url (" + base + "/api/all-games?limit=1000&offset=0)");

  std::string with_credentials = "http://user:secret@127.0.0.1:" + std::to_string(testing::refused_port());
  auto refused = perform_transfer(json_post(with_credentials, "/api/login", "{}"), test_limits());
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.error(), ::testing::StartsWith("error sending request for url (http://127.0.0.1:"));
  EXPECT_EQ(refused.error().find("secret"), std::string::npos);
}

TEST(ServiceHttpTransfer, ARequestThatCannotBeBuiltSendsNothing) {
  LoopbackHttpDouble service;
  service.reply_with({CannedReply::Mode::Answer, 200, "[]"});
  struct Case {
    HttpRequest request;
    std::string error;
  } cases[] = {
      {signed_in_get("", "/api/all-games", "t"), "builder error"},
      {signed_in_get("not a url", "/api/all-games", "t"), "builder error"},
      {signed_in_get("ftp://127.0.0.1", "/api/all-games", "t"),
       "builder error for url (ftp://127.0.0.1/api/all-games)"},
      {signed_in_get("file:///etc", "/passwd", "t"), "builder error for url (file:///etc/passwd)"},
      {signed_in_get(service.base_url(), "/api/all-games", "t\r\nX-Injected: 1"), "builder error"},
      {signed_in_get(service.base_url(), "/api/all-games", std::string("t\0u", 3)), "builder error"},
  };
  for (const auto& c : cases) {
    auto reply = perform_transfer(c.request, test_limits());
    ASSERT_FALSE(reply.ok()) << c.request.url;
    EXPECT_EQ(reply.error(), c.error) << c.request.url;
  }
  EXPECT_TRUE(service.requests().empty());
}

TEST(ServiceHttpTransfer, TheBodyIsReadAsTextByItsCharset) {
  LoopbackHttpDouble service;
  struct Case {
    CannedReply reply;
    std::string text;
  } cases[] = {
      {{CannedReply::Mode::Answer, 200, "{\"m\":\"caf\xE9\"}", "application/json"}, "{\"m\":\"caf\xEF\xBF\xBD\"}"},
      {{CannedReply::Mode::Answer, 200, "{\"m\":\"caf\xE9\"}", "application/json; charset=iso-8859-1"},
       "{\"m\":\"caf\xC3\xA9\"}"},
      {{CannedReply::Mode::Answer, 500, "", ""}, ""},
  };
  for (const auto& c : cases) {
    service.reply_with(c.reply);
    auto reply = perform_transfer(signed_in_get(service.base_url(), "/x", "t"), test_limits());
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->status, c.reply.status);
    EXPECT_EQ(reply->text, c.text);
  }
}

}  // namespace
}  // namespace tarvik::service
