/*
 * Drives the login and fetch_games commands against a loopback HTTP double and checks both ends:
 * the request that the double recorded and the answer or error text that the caller gets. A test
 * sets the canned reply, makes the call through the fixture with a window label and page URL, and
 * then reads the recorded requests. Refused or malformed calls are also checked to have sent
 * nothing. The timeout is shared state outside the fixture, so it is shortened before each test
 * and put back after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "loopback_http_double.hpp"
#include "core/http_transfer.hpp"
#include "service/service_requests.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

using testing::CannedReply;
using testing::kLoginPage;
using testing::kMainPage;
using testing::LoopbackHttpDouble;

class ServiceCommandsTest : public testing::CoreFixture {
 protected:
  void SetUp() override {
    // Saved first so that TearDown can undo this change, and also any further change a test makes
    // to the limits.
    saved_limits_ = service::request_limits();
    auto limits = saved_limits_;
    // A stalled reply ends a call after 400 ms, which keeps the time-out cases short; replies that
    // are meant to succeed have to arrive within the same time.
    limits.total_timeout = std::chrono::milliseconds(400);
    service::set_request_limits(limits);
  }
  void TearDown() override { service::set_request_limits(saved_limits_); }

  // The default label and URL are the ones login is accepted from; tests of the window check pass
  // others. fetch_games below has its own pair.
  Result<Json> login(Json args, const std::string& label = "login", const std::string& url = kLoginPage) {
    return call("login", std::move(args), label, url);
  }
  Result<Json> fetch_games(Json args, const std::string& label = "main", const std::string& url = kMainPage) {
    return call("fetch_games", std::move(args), label, url);
  }

  // Shares its name with the service namespace. In front of :: a data member is not considered, so
  // service::request_limits() still reaches the namespace.
  LoopbackHttpDouble service;

 private:
  http::HttpLimits saved_limits_;
};

TEST_F(ServiceCommandsTest, LoginPostsTheCredentialsByTheRequestRules) {
  // The rows fix the rules one by one: trailing slashes of the base are dropped, white space
  // around the username is trimmed, Unicode spaces included, and the password is sent untouched. A
  // version that is null or empty is left out, while a single space is kept.
  struct Case {
    std::string base_suffix;
    Json args;  // serverBaseUrl added
    std::string target;
    std::string body;
  } cases[] = {
      {"///",
       {{"username", "  alice  "}, {"password", " pw "}},
       "/api/login",
       R"({"password":" pw ","username":"alice"})"},
      {"/svc/",
       {{"username", "bob"}, {"password", "x"}, {"version", nullptr}},
       "/svc/api/login",
       R"({"password":"x","username":"bob"})"},
      {"",
       {{"username", "bob"}, {"password", "x"}, {"version", ""}},
       "/api/login",
       R"({"password":"x","username":"bob"})"},
      {"",
       {{"username", "bob"}, {"password", "x"}, {"version", " "}},
       "/api/login",
       R"({"password":"x","username":"bob","version":" "})"},
      {"",
       {{"username",
         "\xE3\x80\x80"
         "carol\xC2\xA0\n"},
        {"password", "p\"w\\\xC3\xA9"},
        {"version", "2.2.16"}},
       "/api/login",
       "{\"password\":\"p\\\"w\\\\\xC3\xA9\",\"username\":\"carol\",\"version\":\"2.2.16\"}"},
  };
  service.reply_with({CannedReply::Mode::Answer, 200, R"({"session_id":"s1"})"});
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // The row is copied because the base URL is added here, once the double's port is known.
    Json args = c.args;
    args["serverBaseUrl"] = service.base_url() + c.base_suffix;
    auto answer = login(args);
    ASSERT_TRUE(answer.ok()) << c.body << ": " << answer.error();
    auto requests = service.requests();
    // The double keeps requests from earlier rows, so the count must grow by exactly one per call,
    // and back() is the current one.
    ASSERT_EQ(requests.size(), i + 1);
    const auto& request = requests.back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.body, c.body);
    // The full list in order, so an extra, missing or moved header fails the test.
    EXPECT_EQ(request.header_names(),
              (std::vector<std::string>{"Host", "User-Agent", "Accept", "Content-Type", "Content-Length"}));
  }
}

TEST_F(ServiceCommandsTest, LoginAnswersWhatTheServiceSaid) {
  const std::string base = service.base_url();
  // A 403 with a download URL counts as a successful answer with status outdated_version, and its
  // absent fields become empty strings. With 401 the message is used and "error" is ignored. A 502
  // that is not JSON gets a text made from the status. Parse errors give the last column read:
  // {"session_id":"s" has 17 characters, hence column 17.
  struct Case {
    CannedReply reply;
    Json answer;  // when `error` is null
    const char* error;
  } cases[] = {
      {{CannedReply::Mode::Answer, 200, R"({"session_id":"s-77","expires_in":3600})"},
       {{"status", "success"}, {"session_id", "s-77"}, {"expires_in", 3600}},
       nullptr},
      {{CannedReply::Mode::Answer, 403, R"({"message":"Update now","download_url":"https://dl.example/x"})"},
       {{"status", "outdated_version"},
        {"message", "Update now"},
        {"download_url", "https://dl.example/x"},
        {"min_required_version", ""},
        {"latest_version", ""}},
       nullptr},
      {{CannedReply::Mode::Answer, 401, R"({"message":"Wrong password","error":"auth"})"}, nullptr, "Wrong password"},
      {{CannedReply::Mode::Answer, 401, R"({"message":"<script>alert(1)</script>"})"},
       nullptr,
       "<script>alert(1)</script>"},
      {{CannedReply::Mode::Answer, 401, "{\"message\":\"bad \xFF byte\"}"}, nullptr, "bad \xEF\xBF\xBD byte"},
      {{CannedReply::Mode::Answer, 502, "<html><body>Bad gateway</body></html>", "text/html"},
       nullptr,
       "Server error (502)"},
      {{CannedReply::Mode::Answer, 200, "<html></html>", "text/html"},
       nullptr,
       "Invalid response: expected value at line 1 column 1"},
      {{CannedReply::Mode::Answer, 200, ""}, nullptr, "Invalid response: EOF while parsing a value at line 1 column 0"},
      {{CannedReply::Mode::Answer, 200, R"({"session_id":"s")"},
       nullptr,
       "Invalid response: EOF while parsing an object at line 1 column 17"},
      {{CannedReply::Mode::Stall}, nullptr, http::kTimedOut},
      {{CannedReply::Mode::CloseWithoutReply}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    service.reply_with(c.reply);
    auto answer = login({{"serverBaseUrl", base}, {"username", "u"}, {"password", "p"}});
    // This row has neither answer nor error in the table, because its text contains the URL that
    // is known only at run time.
    if (c.reply.mode == CannedReply::Mode::CloseWithoutReply) {
      EXPECT_EQ(answer.error(), "error sending request for url (" + base + "/api/login)");
    } else if (c.error) {
      ASSERT_FALSE(answer.ok()) << c.reply.body;
      EXPECT_EQ(answer.error(), c.error) << c.reply.body;
    } else {
      ASSERT_TRUE(answer.ok()) << c.reply.body << ": " << answer.error();
      EXPECT_EQ(*answer, c.answer);
    }
  }
  // Signing in keeps nothing: the page hands the session on itself.
  EXPECT_EQ(*state.app_state.session_id.with([](auto& v) { return v; }), std::nullopt);
  EXPECT_EQ(*state.app_state.username.with([](auto& v) { return v; }), std::nullopt);
}

TEST_F(ServiceCommandsTest, LoginFromAnyOtherWindowSendsNothing) {
  testing::StderrCapture err;
  auto answer = login({{"serverBaseUrl", service.base_url()}, {"username", "u"}, {"password", "p"}}, "main", kMainPage);
  EXPECT_EQ(answer.error(), "Not allowed from this window.");
  // Read before the second call, so the expected text holds just the first refusal.
  EXPECT_EQ(err.text(), "[guard] login refused for webview 'main' at null\n");
  // Here the label is right and only the page address is foreign, which shows that the label alone
  // is not enough.
  auto outside = login({{"serverBaseUrl", service.base_url()}, {"username", "u"}, {"password", "p"}}, "login",
                       "https://evil.example/index.html");
  EXPECT_EQ(outside.error(), "Not allowed from this window.");
  EXPECT_TRUE(service.requests().empty());
}

// The calls come from the main window, which login refuses, yet the error is about the arguments:
// they are checked before the window is.
TEST_F(ServiceCommandsTest, LoginChecksItsArgumentsFirst) {
  struct Case {
    Json args;
    const char* error;  // a prefix of the error text
  } cases[] = {
      {{{"username", "u"}, {"password", "p"}},
       "invalid args `serverBaseUrl` for command `login`: command login missing required key serverBaseUrl"},
      {{{"serverBaseUrl", "x"}, {"username", nullptr}, {"password", "p"}},
       "invalid args `username` for command `login`: invalid type: null, expected a string"},
      {{{"serverBaseUrl", "x"}, {"username", "u"}, {"password", 5}}, "invalid args `password` for command `login`: "},
      {{{"serverBaseUrl", "x"}, {"username", "u"}, {"password", "p"}, {"version", 2}},
       "invalid args `version` for command `login`: "},
  };
  for (const auto& c : cases)
    EXPECT_THAT(login(c.args, "main", kMainPage).error(), ::testing::StartsWith(c.error)) << c.args.dump();
}

TEST_F(ServiceCommandsTest, LoginToAnUnreachableServiceNamesTheUrl) {
  std::string base = "http://127.0.0.1:" + std::to_string(testing::refused_port());
  // The base ends in a slash here, but the URL in the error has only one before "api".
  auto answer = login({{"serverBaseUrl", base + "/"}, {"username", "u"}, {"password", "p"}});
  EXPECT_EQ(answer.error(), "error sending request for url (" + base + "/api/login)");
  // Without a scheme the address cannot form a request, so the failure comes before any connection
  // and names no URL.
  EXPECT_EQ(login({{"serverBaseUrl", "api.example.com"}, {"username", "u"}, {"password", "p"}}).error(),
            "builder error");
}

TEST_F(ServiceCommandsTest, FetchGamesAsksForTheWholeListWithTheBearerToken) {
  service.reply_with({CannedReply::Mode::Answer, 200, R"([{"id":7,"ht":"A","at":"B","o_h":"2.5","pi_id":"99"}])"});
  auto answer = fetch_games({{"serverBaseUrl", service.base_url() + "/"}, {"token", "sess-1"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The total is the number of rows received, while limit and offset repeat the values sent in the
  // query.
  EXPECT_EQ((*answer)["total"], 1);
  EXPECT_EQ((*answer)["limit"], 1000);
  EXPECT_EQ((*answer)["offset"], 0);
  EXPECT_EQ((*answer)["games"][0]["id"], 7);
  // The service sent "2.5" and "99" as text; the caller receives numbers.
  EXPECT_EQ((*answer)["games"][0]["o_h"], 2.5);
  EXPECT_EQ((*answer)["games"][0]["pi_id"], 99);

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/all-games?limit=1000&offset=0");
  EXPECT_EQ(requests[0].header_names(), (std::vector<std::string>{"Host", "User-Agent", "Accept", "Authorization"}));
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sess-1");
}

// A reply cut off in its body gives the transfer's error, not a parse error, although the bytes
// that arrived are also incomplete JSON.
TEST_F(ServiceCommandsTest, FetchGamesAnswersEachBadReplyWithAnErrorText) {
  struct Case {
    CannedReply reply;
    std::string error;  // a prefix of the error text
  } cases[] = {
      {{CannedReply::Mode::Answer, 401, R"({"error":"Session expired"})"}, "Session expired"},
      {{CannedReply::Mode::Answer, 502, "<html>Bad gateway</html>", "text/html"}, "Failed to fetch games"},
      {{CannedReply::Mode::Answer, 200, ""}, "Invalid response: EOF while parsing a value at line 1 column 0"},
      {{CannedReply::Mode::Answer, 200, R"([{"id":1},{"id":2)"}, "Invalid response: EOF while parsing an object"},
      {{CannedReply::Mode::Answer, 200, R"({"games":[]})"}, "Invalid response: invalid type: map, expected a sequence"},
      {{CannedReply::Mode::Answer, 200, R"([{"id":1,"id":1}])"}, "Invalid response: duplicate field `id`"},
      {{CannedReply::Mode::Answer, 200, "[{\"id\":1,\"ht\":\"\xC3\"}]"}, ""},
      {{CannedReply::Mode::CutBody, 200, "[{\"id\":1}"}, http::kBodyError},
      {{CannedReply::Mode::Stall}, http::kTimedOut},
  };
  for (const auto& c : cases) {
    service.reply_with(c.reply);
    auto answer = fetch_games({{"serverBaseUrl", service.base_url()}, {"token", "t"}});
    // An empty text marks the row that must succeed; as a prefix it would match any error. In that
    // row byte C3 is followed by a quote, so only C3 is replaced, the quote still ends the string
    // and the JSON parses.
    if (c.error.empty()) {
      ASSERT_TRUE(answer.ok()) << c.reply.body << ": " << answer.error();
      EXPECT_EQ((*answer)["games"][0]["ht"], "\xEF\xBF\xBD");  // invalid UTF-8 read as a replacement
      continue;
    }
    ASSERT_FALSE(answer.ok()) << c.reply.body;
    EXPECT_THAT(answer.error(), ::testing::StartsWith(c.error)) << c.reply.body;
  }
}

TEST_F(ServiceCommandsTest, FetchGamesFromAnyOtherWindowOrWithABadTokenSendsNothing) {
  testing::StderrCapture err;
  EXPECT_EQ(fetch_games({{"serverBaseUrl", service.base_url()}, {"token", "t"}}, "login", kLoginPage).error(),
            "Not allowed from this window.");
  EXPECT_EQ(err.text(), "[guard] fetch_games refused for webview 'login' at null\n");
  // A line break is not allowed in a header value, so the request fails while it is being built
  // and the rest of the token never becomes a header of its own.
  EXPECT_EQ(fetch_games({{"serverBaseUrl", service.base_url()}, {"token", "t\r\nCookie: x=1"}}).error(),
            "builder error");
  // This call comes from the allowed window, so the missing token is the only reason for its
  // failure.
  EXPECT_EQ(fetch_games({{"serverBaseUrl", service.base_url()}}).error(),
            "invalid args `token` for command `fetch_games`: command fetch_games missing required key token");
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(ServiceCommandsTest, RequestsWaitingOnAHungServiceHoldNoWorker) {
  auto limits = service::request_limits();
  // With the fixture's 400 ms the hanging requests would end by themselves and release any worker
  // they held, which would hide the fault this test looks for. TearDown restores the limits.
  limits.total_timeout = std::chrono::seconds(60);
  service::set_request_limits(limits);
  service.reply_with({CannedReply::Mode::Stall});
  // More requests than the fixture has workers, each left hanging by the service.
  std::vector<std::future<Result<Json>>> waiting;
  for (int i = 0; i < 6; ++i) {
    // Shared with the callback, which may run long after this loop step has ended and so has to
    // keep the promise alive.
    auto promise = std::make_shared<std::promise<Result<Json>>>();
    waiting.push_back(promise->get_future());
    platform::BridgeCall request;
    request.name = "fetch_games";
    request.args = {{"serverBaseUrl", service.base_url()}, {"token", "t"}};
    request.caller = {"main", std::string(kMainPage)};
    request.respond = [promise](Result<Json> answer) { promise->set_value(std::move(answer)); };
    // Handed over directly, because the fixture's helper returns the answer and would therefore
    // wait for the first stalled request.
    handle_bridge_call(app, commands, std::move(request));
  }
  // Another asynchronous command still finds a worker and answers.
  auto other = fetch_games({{"serverBaseUrl", "not a url"}, {"token", "t"}});
  // The bad address fails without the service, so this call needs only a free worker; if the six
  // requests held them all, it would not come back in time.
  EXPECT_EQ(other.error(), "builder error");
  // A wait of zero only asks for the state. It confirms that the requests were still hanging when
  // the other command answered.
  for (auto& answer : waiting) EXPECT_NE(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

}  // namespace
}  // namespace tarvik
