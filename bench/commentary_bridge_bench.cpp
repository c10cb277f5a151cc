// Benchmark of the commentary bridge: 8 senders deliver a 20 KiB commentary payload over loopback,
// each delivery on a connection of its own as the scrapers make them: once back to back, once
// paced to 1000 deliveries a second in all. Prints deliveries per second and the longest stall
// meanwhile of the worker pool that runs the bridge (a 1 ms timer's lateness) and of the event
// loop that announces the deliveries (a closure posted every 1 ms, its wait; each announcement
// hands the whole payload to a window).
//
// Then, with the program's own limits, one writer with the game's token delivers at a steady pace
// while 200 connections without a token churn (idle, slow head or slow body: each comes back as
// soon as the bridge ends it): prints the share of the writer's deliveries answered, how many
// within 500 ms, the latency's median, p99 and maximum, and the churning connections made a
// second. Arguments: [seconds per churn run] [deliveries a second]. It asserts nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commentary_bridge/commentary_bridge.hpp"
#include "platform/fake/fake_platform.hpp"
#include "bridge_churn.hpp"
#include "bridge_delivery.hpp"

namespace {

using namespace std::chrono;
using Clock = steady_clock;

constexpr int kSenders = 8;
constexpr auto kRun = seconds(5);
constexpr int64_t kGameId = 4242;
constexpr int kChurningPeers = 200;
constexpr auto kPromptReply = milliseconds(500);

std::string payload_of_20_kib() {
  std::string rows;
  for (int i = 0; rows.size() < 19 * 1024; ++i) {
    if (i) rows += ',';
    rows += R"x({"iconStyle":"background-image: url('https://x.example/icons/ico_corner.svg')","time":")x" +
            std::to_string(90 - i % 90) + R"(:00","comment":"Corner to the home side after a blocked shot, row )" +
            std::to_string(i) + R"("})";
  }
  std::string body = R"({"teams":["Home Side","Away Side"],"score":"1 - 0","clock":"63:12","commentaries":[)" + rows +
                     R"(],"stats":[{"label":"Corners","home":"5","away":"2"}],"gameId":)" + std::to_string(kGameId) +
                     "}";
  body.resize(std::max<std::size_t>(body.size(), 20 * 1024), ' ');
  return body;
}

// The value at `share` (0 to 1) of the sorted microsecond values, in milliseconds.
double quantile_ms(const std::vector<int64_t>& sorted_us, double share) {
  if (sorted_us.empty()) return 0;
  const auto at = static_cast<std::size_t>(share * static_cast<double>(sorted_us.size() - 1) + 0.5);
  return static_cast<double>(sorted_us[at]) / 1000.0;
}

// One writer delivers `per_second` a second for `run` while `kind` churns (or nothing, without one);
// `drain` runs the event loop's queue between deliveries.
void churn_run(uint16_t port, const std::string& request, std::optional<bench::ChurnKind> kind, seconds run,
               int per_second, const std::function<void()>& drain) {
  std::optional<bench::ChurningPeers> churn;
  if (kind) churn.emplace(port, *kind, kChurningPeers, kGameId);
  // The churn comes to its pace before the writer starts.
  std::this_thread::sleep_for(milliseconds(500));
  const int64_t churn_before = churn ? churn->connections() : 0;
  std::vector<int64_t> latencies_us;
  int answered = 0, prompt = 0;
  const auto start = Clock::now();
  auto next = start;
  while (Clock::now() - start < run) {
    const auto began = Clock::now();
    const bool accepted = deliver(port, request);
    const auto took = duration_cast<microseconds>(Clock::now() - began);
    latencies_us.push_back(took.count());
    if (accepted) ++answered;
    if (accepted && took <= kPromptReply) ++prompt;
    drain();
    next += microseconds(1'000'000 / per_second);
    std::this_thread::sleep_until(next);
  }
  const double seconds_run = duration<double>(Clock::now() - start).count();
  const int64_t churned = churn ? churn->connections() - churn_before : 0;
  if (churn) churn->stop();
  std::sort(latencies_us.begin(), latencies_us.end());
  const auto sent = latencies_us.size();
  std::printf("  %s\n",
              kind ? (std::to_string(kChurningPeers) + " " + bench::churn_name(*kind) + " connections churning").c_str()
                   : "no churn");
  std::printf("    answered           %d of %zu (%.2f %%), %d within %lld ms\n", answered, sent,
              100.0 * answered / static_cast<double>(std::max<std::size_t>(sent, 1)), prompt,
              static_cast<long long>(kPromptReply.count()));
  std::printf("    latency            median %.1f ms, p99 %.1f ms, max %.1f ms\n", quantile_ms(latencies_us, 0.5),
              quantile_ms(latencies_us, 0.99), quantile_ms(latencies_us, 1.0));
  if (kind) std::printf("    churn              %.0f connections/s\n", static_cast<double>(churned) / seconds_run);
}

}  // namespace

int main(int argc, char** argv) {
  const seconds churn_seconds(argc > 1 ? std::atoi(argv[1]) : 20);
  const int churn_pace = argc > 2 ? std::atoi(argv[2]) : 50;
  auto context = tarvik::config::build_context();
  if (!context) {
    std::fprintf(stderr, "[bench] %s\n", context.error().c_str());
    return 1;
  }
  tarvik::platform::fake::FakePlatform platform;
  auto main_window = platform.add_window("main", "tarvik://app/main.html");
  tarvik::SharedState state;
  tarvik::Workers workers(4);
  tarvik::App app{platform, *context, state, workers};

  tarvik::commentary::BridgeLimits limits;
  limits.max_connections = 64;
  tarvik::commentary::CommentaryBridge bridge(workers.io(), {"127.0.0.1", 0, limits});
  if (!bridge.start(app)) return 1;
  const uint16_t port = *bridge.port();
  const std::string url = *bridge.delivery_url(kGameId);
  const std::string path = url.substr(url.find("/commentary/"));
  const std::string body = payload_of_20_kib();
  const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;

  std::atomic<bool> running{true};
  std::atomic<int64_t> worst_worker_stall_us{0};
  std::atomic<int64_t> worst_loop_stall_us{0};

  // The worker pool's stall: how late a 1 ms timer fires.
  auto timer = std::make_shared<boost::asio::steady_timer>(workers.io());
  std::function<void(Clock::time_point)> arm = [&](Clock::time_point due) {
    timer->expires_at(due);
    timer->async_wait([&, due](const boost::system::error_code& ec) {
      if (ec || !running) return;
      const auto late = duration_cast<microseconds>(Clock::now() - due).count();
      worst_worker_stall_us = std::max<int64_t>(worst_worker_stall_us, late);
      arm(Clock::now() + milliseconds(1));
    });
  };
  arm(Clock::now() + milliseconds(1));

  // The event loop: the main thread runs what is posted to it; a probe posts every 1 ms and
  // records how long its closure waited.
  std::thread probe([&] {
    while (running) {
      const auto posted = Clock::now();
      platform.post([&, posted] {
        const auto waited = duration_cast<microseconds>(Clock::now() - posted).count();
        worst_loop_stall_us = std::max<int64_t>(worst_loop_stall_us, waited);
      });
      std::this_thread::sleep_for(milliseconds(1));
    }
  });

  std::printf("commentary bridge: %d senders, %zu-byte deliveries on loopback, %lld s per run\n", kSenders, body.size(),
              static_cast<long long>(kRun.count()));
  // One run: each sender delivers back to back, or paced to `per_sender` deliveries a second.
  auto run = [&](const char* name, int per_sender) {
    worst_worker_stall_us = 0;
    worst_loop_stall_us = 0;
    std::atomic<int64_t> delivered{0}, refused{0}, slowest_us{0}, announced{0};
    std::atomic<int> senders_done{0};
    std::vector<std::thread> senders;
    const auto start = Clock::now();
    for (int i = 0; i < kSenders; ++i) {
      senders.emplace_back([&] {
        auto next = Clock::now();
        while (Clock::now() - start < kRun) {
          const auto began = Clock::now();
          (deliver(port, request) ? delivered : refused)++;
          slowest_us = std::max<int64_t>(slowest_us, duration_cast<microseconds>(Clock::now() - began).count());
          if (per_sender > 0) {
            next += microseconds(1'000'000 / per_sender);
            std::this_thread::sleep_until(next);
          }
        }
        ++senders_done;
      });
    }
    while (senders_done < kSenders) {
      platform.run_posted();
      announced += static_cast<int64_t>(main_window->events.size());
      main_window->events.clear();
      std::this_thread::sleep_for(microseconds(200));
    }
    const double seconds_run = duration<double>(Clock::now() - start).count();
    for (auto& sender : senders) sender.join();
    platform.run_posted();
    announced += static_cast<int64_t>(main_window->events.size());
    main_window->events.clear();
    std::printf("  %s\n", name);
    std::printf("    deliveries/s       %.0f (accepted %lld, other %lld, announced %lld)\n",
                static_cast<double>(delivered) / seconds_run, static_cast<long long>(delivered.load()),
                static_cast<long long>(refused.load()), static_cast<long long>(announced.load()));
    std::printf("    slowest delivery   %.1f ms\n", static_cast<double>(slowest_us) / 1000.0);
    std::printf("    worker pool stall  %.1f ms at most\n", static_cast<double>(worst_worker_stall_us) / 1000.0);
    std::printf("    event loop stall   %.1f ms at most\n", static_cast<double>(worst_loop_stall_us) / 1000.0);
  };
  run("back to back", 0);
  run("paced to 1000 deliveries/s in all", 1000 / kSenders);
  running = false;
  probe.join();
  bridge.stop();

  // The program's own limits, one writer with the token against churning connections without one.
  tarvik::commentary::CommentaryBridge guarded(workers.io(), {"127.0.0.1", 0, {}});
  if (!guarded.start(app)) return 1;
  const uint16_t guarded_port = *guarded.port();
  const std::string guarded_url = *guarded.delivery_url(kGameId);
  const std::string guarded_request =
      "POST " + guarded_url.substr(guarded_url.find("/commentary/")) +
      " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(guarded_port) +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  std::printf("one writer with the token, %d deliveries/s for %lld s, the program's limits\n", churn_pace,
              static_cast<long long>(churn_seconds.count()));
  const auto drain = [&] {
    platform.run_posted();
    main_window->events.clear();
  };
  churn_run(guarded_port, guarded_request, std::nullopt, churn_seconds, churn_pace, drain);
  for (auto kind : {bench::ChurnKind::Idle, bench::ChurnKind::SlowHead, bench::ChurnKind::SlowBody})
    churn_run(guarded_port, guarded_request, kind, churn_seconds, churn_pace, drain);
  guarded.stop();
  workers.stop();
  return 0;
}
