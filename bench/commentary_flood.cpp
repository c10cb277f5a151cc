// Benchmark: a flood of valid commentary deliveries with a window listening to the game. The real
// program's parts (GTK platform, command table, commentary bridge) in one process: the commentary
// window's page listens to the game's event, a second page of the program's own calls a command
// over and over, and sender threads post 47 KB deliveries of that game with its token to the
// bridge on loopback, each on a connection of its own, paced to a rate, for a while. Every delivery
// differs from the one before (as a live list does), so none is dropped as a resend. Prints the
// program's own resident memory before, at its highest during the flood and after, the resident
// memory of its web processes, and the command round trips during the flood (median, p99, max).
// Usage: commentary_flood [deliveries per second] [seconds]  (defaults 500 and 60). Run under a
// display. Prints figures; it is not a test.
#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commentary_bridge/commentary_bridge.hpp"
#include "core/app.hpp"
#include "core/startup.hpp"
#include "core/front_end.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "program/command_table.hpp"
#include "bridge_delivery.hpp"
#include "proc_table.hpp"

namespace {

using namespace std::chrono;
using Clock = steady_clock;

constexpr int64_t kGameId = 4242;
constexpr int kSenders = 8;
int rate = 500;
int seconds_to_flood = 60;

long own_rss_kib() { return tarvik::bench::kib_field("/proc/self/status", "VmRSS"); }

// The resident memory of this process's web processes (its children and theirs); a process that
// ends while it is read is left out.
long web_rss_kib() {
  long total = 0;
  for (const auto& process : tarvik::bench::descendants(tarvik::bench::process_table(), getpid()))
    if (process.name.rfind("WebKitWebProces", 0) == 0)
      total += tarvik::bench::kib_field("/proc/" + std::to_string(process.pid) + "/status", "VmRSS");
  return total;
}

// A delivery of about 47 KB: the demo page's 100 rows or so, with `serial` in the clock so that
// each one differs.
std::string delivery_body(long serial) {
  std::string rows;
  for (int i = 0; rows.size() < 46 * 1024; ++i) {
    if (i) rows += ',';
    rows += R"x({"iconStyle":"background-image: url('https://x.example/icons/ico_corner.svg')","time":")x" +
            std::to_string(90 - i % 90) + R"(:00","comment":"Corner to the home side after a blocked shot, row )" +
            std::to_string(i) + R"("})";
  }
  return R"({"teams":["Home Side","Away Side"],"score":"1 - 0","clock":"63:)" + std::to_string(serial) +
         R"(","commentaries":[)" + rows + R"(],"stats":[{"label":"Corners","home":"5","away":"2"}],"gameId":)" +
         std::to_string(kGameId) + "}";
}

// The timing page: once told to start, calls a command every 10 ms for the flood's length, then
// reports the round trips.
std::string timing_script() {
  return "if (window.top === window) window.addEventListener('load', () => {"
         "  window.tarvik.event.listen('bench-start', async ({ payload }) => {"
         "    const trips = [];"
         "    const end = performance.now() + payload.ms;"
         "    while (performance.now() < end) {"
         "      const t = performance.now();"
         "      await window.tarvik.invoke('get_latest_commentary', { gameId: 1 });"
         "      trips.push(performance.now() - t);"
         "      await new Promise((r) => setTimeout(r, 10));"
         "    }"
         "    window.tarvik.invoke('bench_report', { trips });"
         "  }).then(() => window.tarvik.invoke('bench_ready'));"
         "});";
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc > 1) rate = std::max(1, std::atoi(argv[1]));
  if (argc > 2) seconds_to_flood = std::max(1, std::atoi(argv[2]));

  static tarvik::SharedState state;
  auto context = tarvik::build_context_on_big_stack();
  if (!context) return 1;
  static tarvik::Workers workers(2);
  tarvik::platform::gtk::GtkPlatform platform(tarvik::front_end_of(*context), &argc, &argv);
  tarvik::App app{platform, *context, state, workers};
  static tarvik::ProgramServices services(workers);
  auto commands = tarvik::build_command_table(services);

  tarvik::commentary::CommentaryBridge bridge(workers.io(), {"127.0.0.1", 0, {}});
  std::atomic<bool> flooding{false};
  std::atomic<long> peak_kib{0}, peak_web_kib{0};
  long base_kib = 0, base_web_kib = 0;
  std::atomic<long> accepted{0}, refused{0};
  std::thread sampler, flood;

  commands.add("bench_ready", tarvik::CommandKind::Sync,
               [&](tarvik::App&, const tarvik::platform::BridgeCall&) -> tarvik::Result<tarvik::Json> {
                 // Both pages are up: let them settle, take the baseline, then start the flood.
                 g_timeout_add_seconds(
                     3,
                     [](gpointer start) -> gboolean {
                       (*static_cast<std::function<void()>*>(start))();
                       return G_SOURCE_REMOVE;
                     },
                     new std::function<void()>([&] {
                       base_kib = own_rss_kib();
                       base_web_kib = web_rss_kib();
                       flooding = true;
                       sampler = std::thread([&] {
                         while (flooding) {
                           peak_kib = std::max(peak_kib.load(), own_rss_kib());
                           peak_web_kib = std::max(peak_web_kib.load(), web_rss_kib());
                           std::this_thread::sleep_for(milliseconds(100));
                         }
                       });
                       flood = std::thread([&] {
                         const uint16_t port = *bridge.port();
                         const std::string url = *bridge.delivery_url(kGameId);
                         const std::string path = url.substr(url.find("/commentary/"));
                         std::atomic<long> serial{0};
                         std::vector<std::thread> senders;
                         const auto start = Clock::now();
                         for (int s = 0; s < kSenders; ++s) {
                           senders.emplace_back([&] {
                             auto next = Clock::now();
                             const auto gap = microseconds(1'000'000LL * kSenders / rate);
                             while (Clock::now() - start < seconds(seconds_to_flood)) {
                               const std::string body = delivery_body(serial++);
                               const std::string request =
                                   "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                   "\r\nContent-Type: application/json\r\n" +
                                   "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
                               (deliver(port, request) ? accepted : refused)++;
                               next += gap;
                               std::this_thread::sleep_until(next);
                             }
                           });
                         }
                         for (auto& sender : senders) sender.join();
                       });
                       tarvik::emit_event(app, "bench-start", {{"ms", seconds_to_flood * 1000}});
                     }));
                 return tarvik::Json(nullptr);
               });
  commands.add("bench_report", tarvik::CommandKind::Sync,
               [&](tarvik::App&, const tarvik::platform::BridgeCall& call) -> tarvik::Result<tarvik::Json> {
                 std::vector<double> trips;
                 for (const auto& t : call.args["trips"]) trips.push_back(t.get<double>());
                 if (flood.joinable()) flood.join();
                 flooding = false;
                 if (sampler.joinable()) sampler.join();
                 std::this_thread::sleep_for(seconds(2));
                 const long after_kib = own_rss_kib();
                 auto mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
                 std::printf(
                     "commentary flood: %zu-byte deliveries of one game at %d/s for %d s (%ld accepted, %ld other), "
                     "the commentary window listening\n",
                     delivery_body(0).size(), rate, seconds_to_flood, accepted.load(), refused.load());
                 std::printf(
                     "  program resident memory  %.1f MiB before, %.1f MiB at most during the flood (growth %.1f MiB), "
                     "%.1f MiB after\n",
                     mib(base_kib), mib(peak_kib), mib(peak_kib - base_kib), mib(after_kib));
                 std::printf("  web processes resident   %.1f MiB before, %.1f MiB at most (growth %.1f MiB)\n",
                             mib(base_web_kib), mib(peak_web_kib), mib(peak_web_kib - base_web_kib));
                 std::printf(
                     "  command round trip during the flood: %zu calls, median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                     trips.size(), percentile(trips, 0.5), percentile(trips, 0.99), percentile(trips, 1.0));
                 std::fflush(stdout);
                 platform.request_exit(0);
                 return tarvik::Json(nullptr);
               });
  platform.set_handlers(
      {[&](tarvik::platform::BridgeCall call) { tarvik::handle_bridge_call(app, commands, std::move(call)); },
       {},
       [&]() {
         if (!bridge.start(app)) {
           platform.request_exit(1);
           return;
         }
         // The commentary window of the game, as the program's own page.
         tarvik::platform::WindowOptions listening;
         listening.label = "commentary-" + std::to_string(kGameId);
         listening.title = "commentary";
         listening.width = 340;
         listening.height = 500;
         listening.bridge = tarvik::platform::BridgeWorld::AppPage;
         listening.context = tarvik::platform::WebContextKind::App;
         listening.url = "tarvik://app/commentary-overlay.html?gameId=" + std::to_string(kGameId) +
                         "&slotId=0&gameUrl=%2Flive&ht=Home%20Side&at=Away%20Side";
         tarvik::platform::WindowOptions timing;
         timing.label = "bench";
         timing.title = "bench";
         timing.bridge = tarvik::platform::BridgeWorld::Private;
         timing.context = tarvik::platform::WebContextKind::App;
         timing.scripts.push_back({timing_script(), false, false});
         timing.url = "tarvik://app/stats-loading.html";
         if (!platform.create_window(listening) || !platform.create_window(timing)) {
           std::fprintf(stderr, "[bench] the windows could not be opened\n");
           platform.request_exit(1);
         }
       }});
  int code = platform.run();
  std::fflush(nullptr);
  _exit(code);
}
