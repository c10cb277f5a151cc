// The transfer options that release downloads use: https only, raw bytes, and abandoning a
// transfer that is still waiting.
#include <gtest/gtest.h>

#include <future>

#include "loopback_http_double.hpp"
#include "service/http_transfer.hpp"

namespace tarvik::service {
namespace {

TEST(ReleaseTransfer, AnHttpsOnlyRequestToAnHttpAddressSendsNothing) {
  testing::LoopbackHttpDouble server;
  HttpRequest request;
  request.url = server.base_url() + "/p.tar.gz";
  request.https_only = true;
  auto outcome = perform_transfer(request, HttpLimits{});
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "builder error for url (" + server.base_url() + "/p.tar.gz)");
  EXPECT_TRUE(server.requests().empty());
}

TEST(ReleaseTransfer, RawBodiesKeepEveryByte) {
  testing::LoopbackHttpDouble server;
  const std::string bytes("\x1f\x8b\x08\x00\xff\xfe\x00tail", 11);
  server.reply_with({testing::CannedReply::Mode::Answer, 200, bytes, "application/octet-stream"});
  HttpRequest request;
  request.url = server.base_url() + "/p.tar.gz";
  request.raw_body = true;
  auto outcome = perform_transfer(request, HttpLimits{});
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->text, bytes);
}

TEST(ReleaseTransfer, AnAbandonedTransferEndsAtOnce) {
  testing::LoopbackHttpDouble server;
  server.reply_with({testing::CannedReply::Mode::Stall});
  auto abandon = std::make_shared<std::atomic<bool>>(false);
  HttpRequest request;
  request.url = server.base_url() + "/p.tar.gz";
  request.abandon = abandon;
  HttpLimits limits;
  limits.total_timeout = std::chrono::seconds(60);
  auto done = std::make_shared<std::promise<Result<HttpReply>>>();
  auto future = done->get_future();
  start_transfer(request, limits, [done](Result<HttpReply> outcome) { done->set_value(std::move(outcome)); });
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "the server stalls";
  abandon->store(true);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto outcome = future.get();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), kAbandoned);
}

}  // namespace
}  // namespace tarvik::service
