/*
 * Checks how the JSON body of a proxy assignment becomes an UpstreamProxy, and how the address of
 * that request is built. read_proxy_info has three outcomes that the tests keep apart: a usable
 * upstream, a well-formed body that assigns none, and an error for a body of the wrong shape. The
 * first two are both successes, so a caller must check ok() first and then whether the optional
 * holds a value.
 */
#include <gtest/gtest.h>

#include <string>

#include "proxy_server/proxy_info_reader.hpp"

namespace tarvik::proxy {
namespace {

TEST(ProxyInfoReader, GivesAnUpstreamOnlyForAUsableAssignment) {
  struct Case {
    const char* body;
    // Needs has_proxy to be true and both host and port to be present and not null. A missing or
    // null username or password becomes an empty string, and unknown keys are ignored. Values are
    // not judged further: an empty host and port 0 pass through.
    std::optional<UpstreamProxy> upstream;
  } cases[] = {
      {R"({"has_proxy":true,"proxy":{"host":"proxy.example","port":3128,"username":"alice","password":"s3cret"}})",
       UpstreamProxy{"proxy.example", 3128, "alice", "s3cret"}},
      {R"({"has_proxy":true,"proxy":{"host":"10.0.0.7","port":8080}})", UpstreamProxy{"10.0.0.7", 8080, "", ""}},
      {R"({"has_proxy":true,"proxy":{"host":"h","port":0,"username":null,"password":null}})",
       UpstreamProxy{"h", 0, "", ""}},
      {R"({"has_proxy":true,"proxy":{"host":"","port":65535}})", UpstreamProxy{"", 65535, "", ""}},
      {R"({"region":"eu","has_proxy":true,"proxy":{"host":"h","port":1,"kind":"http","extra":[1,{}]}})",
       UpstreamProxy{"h", 1, "", ""}},
      {R"({"has_proxy":false,"proxy":{"host":"h","port":1}})", std::nullopt},
      {R"({"has_proxy":null,"proxy":{"host":"h","port":1}})", std::nullopt},
      {R"({"proxy":{"host":"h","port":1}})", std::nullopt},
      {R"({"has_proxy":true})", std::nullopt},
      {R"({"has_proxy":true,"proxy":null})", std::nullopt},
      {R"({"has_proxy":true,"proxy":{"port":1}})", std::nullopt},
      {R"({"has_proxy":true,"proxy":{"host":"h"}})", std::nullopt},
      {R"({"has_proxy":true,"proxy":{"host":"h","port":null}})", std::nullopt},
      {R"({"error":"Unauthorized"})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) {
    auto read = read_proxy_info(c.body);
    // Stops the test at the first body that is refused, since the next line dereferences the
    // result.
    ASSERT_TRUE(read.ok()) << c.body << ": " << read.error();
    // Dereferencing gives the optional, not the proxy itself, so the same comparison covers the
    // rows that expect nullopt.
    EXPECT_EQ(*read, c.upstream) << c.body;
  }
}

TEST(ProxyInfoReader, RefusesABodyOfTheWrongShapeNamingTheRecord) {
  struct Case {
    const char* body;
    // Tells which level failed. Broken JSON and wrong outer fields name the response, and wrong
    // types inside proxy name the config. A key repeated inside proxy is still reported under the
    // response. Port must be an integer literal from 0 to 65535, so 65536, -1 and even 3128.0 are
    // refused.
    const char* record;
  } cases[] = {
      {"", "struct ProxyInfoResponse"},
      {"<html>502</html>", "struct ProxyInfoResponse"},
      {R"({"has_proxy":true} trailing)", "struct ProxyInfoResponse"},
      {"null", "struct ProxyInfoResponse"},
      {"[]", "struct ProxyInfoResponse"},
      {R"({"has_proxy":1,"proxy":{"host":"h","port":1}})", "struct ProxyInfoResponse"},
      {R"({"has_proxy":"true","proxy":{"host":"h","port":1}})", "struct ProxyInfoResponse"},
      {R"({"has_proxy":true,"has_proxy":false})", "struct ProxyInfoResponse"},
      {R"({"has_proxy":true,"proxy":{"host":"a","host":"b","port":1}})", "struct ProxyInfoResponse"},
      {R"({"has_proxy":true,"proxy":"h:1"})", "struct ProxyConfig"},
      {R"({"has_proxy":true,"proxy":{"host":"h","port":"3128"}})", "struct ProxyConfig"},
      {R"({"has_proxy":true,"proxy":{"host":"h","port":65536}})", "struct ProxyConfig"},
      {R"({"has_proxy":true,"proxy":{"host":"h","port":-1}})", "struct ProxyConfig"},
      {R"({"has_proxy":true,"proxy":{"host":"h","port":3128.5}})", "struct ProxyConfig"},
      {R"({"has_proxy":true,"proxy":{"host":"h","port":3128.0}})", "struct ProxyConfig"},
      {R"({"has_proxy":true,"proxy":{"host":7,"port":1}})", "struct ProxyConfig"},
      {R"({"has_proxy":true,"proxy":{"host":"h","port":1,"username":["a"]}})", "struct ProxyConfig"},
      {R"({"has_proxy":true,"proxy":{"host":"h","port":1,"password":false}})", "struct ProxyConfig"},
      // a wrong shape spoils the body even where the assignment would not count
      {R"({"has_proxy":false,"proxy":{"host":"h","port":"1"}})", "struct ProxyConfig"},
  };
  for (const auto& c : cases) {
    auto read = read_proxy_info(c.body);
    ASSERT_FALSE(read.ok()) << c.body;
    // The colon and space belong to the expected prefix, so the record name has to be followed by
    // a message and not by more of a longer name.
    EXPECT_TRUE(read.error().starts_with(std::string(c.record) + ": ")) << c.body << " -> " << read.error();
  }
}

TEST(ProxyInfoReader, ErrorsNeverRepeatTheCredentials) {
  // The password has the wrong type, which forces an error while a readable username sits in the
  // same object. The message must not quote that input.
  auto read = read_proxy_info(R"({"has_proxy":true,"proxy":{"host":"h","port":1,"username":"alice","password":7}})");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().find("alice"), std::string::npos);
}

TEST(ProxyInfoReader, RequestUrlDropsTheBaseTrailingSlashes) {
  EXPECT_EQ(proxy_info_url("https://api.example"), "https://api.example/api/user/proxy-info");
  EXPECT_EQ(proxy_info_url("https://api.example///"), "https://api.example/api/user/proxy-info");
  // Only the slashes at the end go; a path in the base, here /base, stays in front of the fixed
  // route.
  EXPECT_EQ(proxy_info_url("http://127.0.0.1:8787/base/"), "http://127.0.0.1:8787/base/api/user/proxy-info");
}

}  // namespace
}  // namespace tarvik::proxy
