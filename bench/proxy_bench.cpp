// Benchmark of the game-window proxy on loopback. Prints:
//   - tunnel throughput through the proxy against the direct path to the same upstream (1 GiB
//     downloaded each way, several rounds with the paths taken in turn) and their ratio, min and
//     median over the rounds, for the tunnel moving bytes inside the kernel and for the copy that
//     is its fallback;
//   - the connect latency the proxy adds (time to the upstream's agreement, median and p95);
//   - the resident memory the proxy process gains for 1000 idle tunnels.
// The proxy runs in a child process of its own (as in the program: on one thread of its own), so that its
// memory is measured apart from the clients and the upstream, which run in this process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "proxy_server/game_proxy.hpp"
#include "proxy_server/proxy_messages.hpp"
#include "loopback_socket.hpp"

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace tarvik::proxy;

namespace {

// serve_upstream sends this as 4096 pieces of 256 KiB, and download_seconds reads until it has
// counted the same number.
constexpr std::size_t kBulkBytes = std::size_t{1} << 30;
constexpr int kThroughputRounds = 5;
constexpr int kLatencyRounds = 300;
constexpr int kIdleTunnels = 1000;
constexpr std::string_view kAgreement = "HTTP/1.1 200 Connection established\r\n\r\n";

// Ends the process at the first error, so that no figures come from a broken run. It prints errno,
// so nothing that may change errno should run between the failing call and this one.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "[bench] %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

// ---- the upstream: agrees to every tunnel, then streams "bulk:<bytes>" or echoes ---------------

asio::awaitable<void> serve_upstream(tcp::socket socket) {
  // Shared by all connections and only read once built, so a transfer costs the upstream no
  // allocation or filling.
  static const std::vector<char> chunk(256 * 1024, 'x');
  std::string head;
  auto [read_ec, n] = co_await asio::async_read_until(socket, asio::dynamic_buffer(head), "\r\n\r\n",
                                                      asio::as_tuple(asio::use_awaitable));
  // as_tuple returns errors as values: a client that leaves early ends this coroutine quietly
  // instead of throwing out of it.
  if (read_ec) co_return;
  // In "CONNECT bulk:1073741824 HTTP/1.1" the first space is at 7, so start is 8 and the target
  // runs up to the next space.
  const std::size_t start = head.find(' ') + 1;
  const std::string target = head.substr(start, head.find(' ', start) - start);
  auto [agree_ec, a] =
      co_await asio::async_write(socket, asio::buffer(kAgreement), asio::as_tuple(asio::use_awaitable));
  if (agree_ec) co_return;
  if (target.starts_with("bulk:")) {
    std::size_t left = std::stoull(target.substr(5));
    // The last piece is cut to what is left, so the client gets exactly the number of bytes it
    // asked for.
    while (left > 0) {
      const std::size_t piece = std::min(left, chunk.size());
      auto [ec, w] =
          co_await asio::async_write(socket, asio::buffer(chunk.data(), piece), asio::as_tuple(asio::use_awaitable));
      if (ec) co_return;
      left -= piece;
    }
    // Closes only the sending half. The coroutine then waits in the echo loop below, so the socket
    // stays open until the client has closed its end.
    socket.shutdown(tcp::socket::shutdown_send);
  }
  char echo[4096];
  for (;;) {  // echoes until the other side closes
    auto [ec, got] = co_await socket.async_read_some(asio::buffer(echo), asio::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    // async_write finishes only when all of the bytes just read are sent, so the buffer can be
    // reused by the next read.
    auto [write_ec, w] =
        co_await asio::async_write(socket, asio::buffer(echo, got), asio::as_tuple(asio::use_awaitable));
    if (write_ec) co_return;
  }
}

// The acceptor is held by reference and must outlive the accepting. An accept error ends the loop,
// and no further connections are taken.
asio::awaitable<void> accept_upstream(tcp::acceptor& acceptor) {
  for (;;) {
    auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    // Without this, Nagle's algorithm could hold back the small agreements and echoes and distort
    // the latencies.
    socket.set_option(tcp::no_delay(true));
    // The socket moves into a coroutine of its own and is closed when that returns. Accepting goes
    // on meanwhile, which the many tunnels open at once need.
    asio::co_spawn(acceptor.get_executor(), serve_upstream(std::move(socket)), asio::detached);
  }
}

// ---- the client side: plain blocking sockets -------------------------------------------------

int connect_loopback(uint16_t port) {
  // The caller owns the descriptor and need not check it, as a failed connection ends the process.
  int fd = bench::connect_loopback(port);
  if (fd < 0) fail("connect");
  return fd;
}

void send_all(int fd, std::string_view bytes) {
  if (!bench::send_all(fd, bytes)) fail("send");
}

// Asks for a tunnel to `target` and reads the agreement; answers the bytes that came after it.
std::size_t open_tunnel(int fd, const std::string& target, const std::string& authorization) {
  // The authorization carries its own line end, so an empty one adds nothing and the last "\r\n"
  // still forms the blank line that ends the head.
  send_all(fd, "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n" + authorization + "\r\n");
  std::string got;
  char buffer[4096];
  // TCP keeps no message borders: the agreement may come in pieces, or with the first payload
  // bytes right behind it.
  while (got.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) fail("no agreement");
    got.append(buffer, static_cast<std::size_t>(n));
  }
  if (!got.starts_with("HTTP/1.1 200")) {
    std::fprintf(stderr, "[bench] tunnel refused: %s\n", got.c_str());
    std::exit(1);
  }
  // The agreement of the upstream is 39 bytes long with its blank line, so a first read of 4096
  // bytes on the direct path answers 4057.
  return got.size() - (got.find("\r\n\r\n") + 4);
}

// One way to reach the upstream. The measuring functions treat the ways alike; only the port and
// the header line differ.
struct Path {
  const char* name;
  uint16_t port;
  std::string authorization;  // empty on the direct path
};

// Times the transfer alone: connecting and agreeing are done before the clock starts.
double download_seconds(const Path& path) {
  int fd = connect_loopback(path.port);
  // Payload that came along with the agreement is counted here; otherwise the loop would wait for
  // bytes that have already been read.
  std::size_t received = open_tunnel(fd, "bulk:" + std::to_string(kBulkBytes), path.authorization);
  std::vector<char> buffer(256 * 1024);
  const auto start = Clock::now();
  while (received < kBulkBytes) {
    ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) fail("download cut short");
    received += static_cast<std::size_t>(n);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(fd);
  return seconds;
}

// Takes a new connection for each sample and returns the samples sorted, as percentile needs them.
std::vector<double> agreement_latencies_us(const Path& path) {
  std::vector<double> samples;
  for (int i = 0; i < kLatencyRounds; ++i) {
    // The clock starts before the connect, so a sample holds the TCP handshake as well as the
    // exchange of request and agreement.
    const auto start = Clock::now();
    int fd = connect_loopback(path.port);
    open_tunnel(fd, "idle:0", path.authorization);
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    ::close(fd);
  }
  std::sort(samples.begin(), samples.end());
  return samples;
}

// Takes the sample at the rounded-down rank, without interpolation: of 300 samples, 0.5 picks
// index 149 and 0.95 index 284. The list must be sorted and not empty.
double percentile(const std::vector<double>& sorted, double p) {
  return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

// In a line like "VmRSS:   123456 kB" stol skips the blanks after the label and stops before the
// unit. Gives -1 when the file or the line is missing.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

// ---- the proxy, in a child process -----------------------------------------------------------

struct ChildProxy {
  pid_t pid;
  uint16_t port;
  // A whole header line with its line end, ready for open_tunnel.
  std::string authorization;
};

// Forks a child that serves the proxy and reports its port and credentials through a pipe; the
// parent returns once that pipe has ended. Call it while this process has a single thread: fork
// copies only the calling thread, and a lock held by another one would stay locked in the child.
ChildProxy start_proxy_process(uint16_t upstream_port, int inherited_fd, int threads, bool in_kernel,
                               std::size_t step_kib) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) fail("pipe");
  pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    ::close(inherited_fd);
    ::close(pipe_fds[0]);
    asio::io_context io(threads);
    GameProxyOptions options;
    // Port 0 lets the system choose a free port, so the two proxies cannot collide; the real
    // number goes back through the pipe.
    options.listen_port = 0;
    options.limits.tunnel_in_kernel = in_kernel;
    // A step of 0 keeps the default size of the limits.
    if (step_kib > 0) options.limits.tunnel_buffer_bytes = step_kib * 1024;
    GameProxy proxy(io, options);
    auto grant = proxy.use_upstream(UpstreamProxy{"127.0.0.1", upstream_port, "bench", "bench"});
    // _Exit leaves out the exit handlers and the flushing of buffers copied from the parent. The
    // parent notices the failure by a pipe that ends without a newline.
    if (!grant) std::_Exit(2);
    // The newline separates the port from the header line, and the parent splits the message at
    // the first one.
    const std::string message = std::to_string(*proxy.port()) + "\n" + "Proxy-Authorization: Basic " +
                                basic_token(grant->credential.username, grant->credential.password) + "\r\n";
    if (::write(pipe_fds[1], message.data(), message.size()) < 0) std::_Exit(3);
    ::close(pipe_fds[1]);
    // The workers share one io_context. The joins keep the child alive while it has work, in
    // practice until main sends SIGTERM.
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) workers.emplace_back([&io] { io.run(); });
    for (auto& worker : workers) worker.join();
    std::_Exit(0);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buffer[512];
  // Reads until end of file, which comes only when every write end is closed; that is why the
  // parent closes its own copy first.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  const auto newline = message.find('\n');
  if (newline == std::string::npos) fail("the proxy process did not start");
  return ChildProxy{pid, static_cast<uint16_t>(std::stoi(message.substr(0, newline))), message.substr(newline + 1)};
}

}  // namespace

// Usage: proxy_bench [worker threads of the proxy, 1 as in the program] [tunnel step in KiB]
int main(int argc, char** argv) {
  // atoi gives 0 for text that is no number, which is raised to one thread here and means the
  // default step below.
  const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const std::size_t step_kib = argc > 2 ? static_cast<std::size_t>(std::max(0, std::atoi(argv[2]))) : 0;
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  // Raises the soft limit to the hard one before the forks, so that the proxy processes inherit
  // it.
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  // Each idle tunnel takes two descriptors here, the client's end and the upstream's, so 1000
  // tunnels need 2000, with 100 to spare for the rest.
  if (files.rlim_cur < 2 * kIdleTunnels + 100) {
    std::fprintf(stderr, "[bench] needs %d open files, the limit is %llu\n", 2 * kIdleTunnels + 100,
                 static_cast<unsigned long long>(files.rlim_cur));
    return 1;
  }

  // The upstream's listener exists before the fork; its thread starts after it.
  asio::io_context upstream_io;
  // Already listening on a port chosen by the system, so connections made before the accept loop
  // runs wait in the backlog.
  tcp::acceptor upstream(upstream_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const uint16_t upstream_port = upstream.local_endpoint().port();
  ChildProxy proxy = start_proxy_process(upstream_port, upstream.native_handle(), threads, true, step_kib);
  ChildProxy copying = start_proxy_process(upstream_port, upstream.native_handle(), threads, false, step_kib);
  std::printf("proxy on %d worker thread%s, tunnel steps of %zu KiB\n", threads, threads == 1 ? "" : "s",
              step_kib > 0 ? step_kib : ProxyLimits{}.tunnel_buffer_bytes / 1024);
  // Spawned before the thread starts, as run would return at once from a context without work.
  asio::co_spawn(upstream_io, accept_upstream(upstream), asio::detached);
  std::thread upstream_thread([&] { upstream_io.run(); });

  const Path direct{"direct", upstream_port, ""};
  const Path proxied{"proxy", proxy.port, proxy.authorization};
  const Path copied{"copied", copying.port, copying.authorization};

  std::printf("tunnel throughput, %zu MiB downloaded over loopback, %d rounds (min / median):\n", kBulkBytes >> 20,
              kThroughputRounds);
  const Path* paths[3] = {&direct, &proxied, &copied};
  std::vector<double> rates[3];
  std::vector<double> ratios[2];
  // The times of these first downloads are dropped.
  for (const Path* path : paths) download_seconds(*path);  // warm-up
  for (int round = 0; round < kThroughputRounds; ++round) {
    // Each round takes all three paths one after another, so a slow spell of the machine tends to
    // touch both sides of a ratio. A download of 0.5 s counts as 2048 MiB/s.
    for (int i = 0; i < 3; ++i)
      rates[i].push_back(static_cast<double>(kBulkBytes) / download_seconds(*paths[i]) / (1 << 20));
    ratios[0].push_back(rates[1].back() / rates[0].back());
    ratios[1].push_back(rates[2].back() / rates[0].back());
  }
  // Sorted only after the ratios were formed by round. The lowest ratio is therefore that of one
  // round, not the quotient of the lowest rates.
  for (auto& r : rates) std::sort(r.begin(), r.end());
  for (auto& r : ratios) std::sort(r.begin(), r.end());
  for (int i = 0; i < 3; ++i)
    std::printf("  %-7s %8.0f / %8.0f MiB/s\n", paths[i]->name, rates[i].front(), percentile(rates[i], 0.5));
  std::printf("  ratio proxy/direct (bytes moved in the kernel): %.2f / %.2f\n", ratios[0].front(),
              percentile(ratios[0], 0.5));
  std::printf("  ratio copied/direct (the fallback copy):        %.2f / %.2f\n", ratios[1].front(),
              percentile(ratios[1], 0.5));

  const auto direct_latency = agreement_latencies_us(direct);
  const auto proxied_latency = agreement_latencies_us(proxied);
  std::printf("connect latency to the upstream's agreement, %d tunnels each:\n", kLatencyRounds);
  std::printf("  direct  median %7.1f us, p95 %7.1f us\n", percentile(direct_latency, 0.5),
              percentile(direct_latency, 0.95));
  std::printf("  proxy   median %7.1f us, p95 %7.1f us\n", percentile(proxied_latency, 0.5),
              percentile(proxied_latency, 0.95));
  // These are differences between percentiles of two separate series; the samples are not paired.
  std::printf("  added by the proxy: median %.1f us, p95 %.1f us\n",
              percentile(proxied_latency, 0.5) - percentile(direct_latency, 0.5),
              percentile(proxied_latency, 0.95) - percentile(direct_latency, 0.95));

  // Gives the proxy time to drop the tunnels of the latency rounds before its starting size is
  // read.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long before = resident_kib(proxy.pid);
  // Each tunnel first carries a small exchange each way, as a TLS handshake would, then rests.
  const std::string hello(4096, 'h');
  // Keeps the tunnels open until the second memory reading; closing them earlier would take them
  // out of the figure.
  std::vector<int> idle;
  for (int i = 0; i < kIdleTunnels; ++i) {
    int fd = connect_loopback(proxy.port);
    open_tunnel(fd, "idle:0", proxy.authorization);
    send_all(fd, hello);
    std::size_t back = 0;
    char buffer[4096];
    // Waits for the full echo, so the bytes have passed the proxy in both directions before the
    // next tunnel is opened.
    while (back < hello.size()) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) fail("echo cut short");
      back += static_cast<std::size_t>(n);
    }
    idle.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long after = resident_kib(proxy.pid);
  std::printf(
      "memory of %d idle tunnels (resident, proxy process, after 4 KiB each way): %.1f MiB -> %.1f MiB, %.1f KiB per "
      "tunnel\n",
      kIdleTunnels, static_cast<double>(before) / 1024.0, static_cast<double>(after) / 1024.0,
      static_cast<double>(after - before) / kIdleTunnels);
  for (int fd : idle) ::close(fd);

  for (pid_t pid : {proxy.pid, copying.pid}) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  // The accept loop always has an accept pending, so run would not return by itself and the join
  // would hang without this stop.
  upstream_io.stop();
  upstream_thread.join();
  return 0;
}
