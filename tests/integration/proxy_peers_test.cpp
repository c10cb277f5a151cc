// The proxy between real peers: curl as the client, Debian's tinyproxy (which agrees in HTTP/1.0)
// and squid with basic_ncsa_auth (HTTP/1.1) as the upstream, a loopback origin behind them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../native/proxy_test_support.hpp"
#include "peer_process.hpp"

namespace tarvik::testing {
namespace {

using proxy::UpstreamProxy;

// These are for the step from the proxy to its upstream. curl signs in to the proxy with the
// grant's credential instead.
const std::string kUser = "alice";
const std::string kPassword = "s3cret-pass";

// An origin that answers every request with `body`.
class Origin {
 public:
  // The handler keeps `this`, so an Origin must stay where it was built. `body_` is declared
  // before `server_` and therefore exists before the server starts and until after it is gone.
  explicit Origin(std::string body)
      : body_(std::move(body)), server_([this](PeerSocket& peer) {
          if (peer.read_until("\r\n\r\n").empty()) return;
          peer.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body_.size()) +
                    "\r\nConnection: close\r\n\r\n" + body_);
        }) {}
  uint16_t port() const { return server_.port(); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port()) + "/live/42"; }

 private:
  std::string body_;
  ScriptedServer server_;
};

// An upstream proxy daemon with Basic authentication on a free loopback port.
struct Upstream {
  // Members go in reverse order, so the daemon is stopped before its folder is removed. Pointers
  // let an Upstream be returned by value: a Daemon can't be copied, and a copied ScratchDir would
  // remove the folder when the first copy goes.
  std::unique_ptr<ScratchDir> dir = std::make_unique<ScratchDir>();
  uint16_t port = unused_port();
  std::unique_ptr<Daemon> daemon;
};

// Answers as soon as the process is spawned, so the caller has to use wait_listening before it
// connects. `-d` keeps tinyproxy in the foreground, which makes the pid that Daemon holds the one
// to stop.
Upstream start_tinyproxy() {
  Upstream up;
  auto config = up.dir->write("tinyproxy.conf", "Port " + std::to_string(up.port) +
                                                    "\nListen 127.0.0.1\nTimeout 60\nMaxClients 50\n"
                                                    "Allow 127.0.0.1\nLogLevel Info\nBasicAuth " +
                                                    kUser + " " + kPassword + "\n");
  up.daemon = std::make_unique<Daemon>(std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", config.string()},
                                       up.dir->path() / "tinyproxy.log");
  return up;
}

Upstream start_squid() {
  Upstream up;
  const auto passwords = up.dir->path() / "passwd";
  // `-b` takes the password from the command line, so htpasswd doesn't prompt, and `-c` creates
  // the file that basic_ncsa_auth reads.
  run_program({"htpasswd", "-bc", passwords.string(), kUser, kPassword});
  ::chmod(passwords.c_str(), 0644);
  const auto run = up.dir->path() / "run";
  std::filesystem::create_directory(run);
  ::chmod(run.c_str(), 0777);  // squid started as root works as its own user
  // squid takes the first http_access rule that matches, so the allow for `authed` must stand
  // before the deny. The zero shutdown lifetime lets squid end at SIGTERM without waiting for open
  // connections, well within the time the Daemon destructor grants.
  auto config =
      up.dir->write("squid.conf", "http_port 127.0.0.1:" + std::to_string(up.port) + "\npid_filename " +
                                      (run / "squid.pid").string() + "\ncache_log " + (run / "cache.log").string() +
                                      "\naccess_log none\ncache deny all\nnetdb_filename none\npinger_enable off\n"
                                      "coredump_dir " +
                                      run.string() + "\nauth_param basic program /usr/lib/squid/basic_ncsa_auth " +
                                      passwords.string() +
                                      "\nauth_param basic realm upstream\nacl authed proxy_auth REQUIRED\n"
                                      "http_access allow authed\nhttp_access deny all\nshutdown_lifetime 0 seconds\n");
  // A service name of its own keeps its shared-memory segments and pid apart from a squid of the system's.
  up.daemon =
      std::make_unique<Daemon>(std::vector<std::string>{"/usr/sbin/squid", "-N", "-n",
                                                        "tarvikpeer" + std::to_string(up.port), "-f", config.string()},
                               up.dir->path() / "squid.log");
  return up;
}

struct CurlRun {
  int exit_code;
  std::string body;
  std::string connect_code;  // the proxy's answer to curl's CONNECT
  std::string http_code;     // the answer to the request itself
};

// curl's `-w` text comes after the body on the same stream, so the last newline is the border
// between them, whatever newlines the body has. "scoreboard\n200 200" gives the body "scoreboard"
// and the codes "200" and "200"; a refused CONNECT gives "\n407 000", hence an empty body, "407"
// and "000".
CurlRun curl(std::vector<std::string> options, const std::string& url) {
  std::vector<std::string> argv{"curl", "-sS", "--max-time", "30", "-w", "\n%{http_connect} %{http_code}"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(url);
  auto run = run_program(argv);
  CurlRun out{run.exit_code, run.out, "", ""};
  auto last = out.body.rfind('\n');
  // Without the border, as when curl could not be started, both codes stay empty and the exit code
  // tells what happened.
  if (last == std::string::npos) return out;
  std::string codes = out.body.substr(last + 1);
  out.body.resize(last);
  auto space = codes.find(' ');
  out.connect_code = codes.substr(0, space);
  out.http_code = space == std::string::npos ? "" : codes.substr(space + 1);
  return out;
}

std::vector<std::string> through(const RunningProxy& proxy) {
  return {"-p", "-x", "http://127.0.0.1:" + std::to_string(proxy.port()), "--proxy-user",
          proxy.grant().credential.username + ":" + proxy.grant().credential.password};
}

// Stops at the first row that reaches 3145728 bytes. The numbered rows differ from each other, so
// a lost, repeated or swapped piece changes the comparison.
std::string fixture_body() {
  std::string body;
  for (int i = 0; body.size() < 3 * 1024 * 1024; ++i) body += "row " + std::to_string(i) + " of the live scoreboard\n";
  return body;
}

TEST(ProxyPeers, CurlReachesTheOriginThroughEachUpstreamAndSeesItsRefusal) {
  ASSERT_TRUE(installed("/usr/bin/tinyproxy"));
  ASSERT_TRUE(installed("/usr/sbin/squid"));
  ASSERT_TRUE(installed("/usr/lib/squid/basic_ncsa_auth"));
  const std::string body = fixture_body();
  Origin origin(body);
  struct Kind {
    const char* name;
    Upstream (*start)();
    const char* refusal;  // each answers wrong credentials in its own way; the client sees it unchanged
  } kinds[] = {{"tinyproxy", start_tinyproxy, "401"}, {"squid", start_squid, "407"}};
  // Each round has an upstream of its own, declared before the two proxies and so stopped after
  // them.
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Upstream upstream = kind.start();
    ASSERT_TRUE(upstream.daemon->wait_listening(upstream.port));

    RunningProxy good(UpstreamProxy{"127.0.0.1", upstream.port, kUser, kPassword});
    auto fetched = curl(through(good), origin.url());
    EXPECT_EQ(fetched.exit_code, 0);
    EXPECT_EQ(fetched.connect_code, "200");
    EXPECT_EQ(fetched.http_code, "200");
    // EXPECT_TRUE on the comparison keeps two bodies of 3 MiB out of the failure message; the size
    // is printed instead.
    EXPECT_TRUE(fetched.body == body) << "body of " << fetched.body.size() << " bytes";

    // Only the upstream password is wrong here. curl still gives this proxy's valid credential, so
    // the refusal comes from the upstream.
    RunningProxy refused(UpstreamProxy{"127.0.0.1", upstream.port, kUser, "wrong"});
    auto denied = curl(through(refused), origin.url());
    EXPECT_EQ(denied.exit_code, 56);  // curl: CONNECT refused
    EXPECT_EQ(denied.connect_code, kind.refusal);
    EXPECT_EQ(denied.body, "");
  }
}

TEST(ProxyPeers, CurlMeetsTheProxysOwnAnswers) {
  ASSERT_TRUE(installed("/usr/bin/tinyproxy"));
  Origin origin("scoreboard");
  // The proxy holds the right upstream credentials here, and tinyproxy refuses wrong ones with
  // 401, so a 407 in the cases below is the proxy's own.
  Upstream upstream = start_tinyproxy();
  ASSERT_TRUE(upstream.daemon->wait_listening(upstream.port));
  RunningProxy proxy(UpstreamProxy{"127.0.0.1", upstream.port, kUser, kPassword});
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
  const auto& credential = proxy.grant().credential;

  // curl writes "000" for an answer it never got: `http_code` when the CONNECT was refused,
  // `connect_code` when no tunnel was asked for. With `--proxy-anyauth` it first asks without the
  // credential, meets the challenge and asks again, and the code of the last CONNECT, 200, is the
  // one reported. The plain HTTP case exits with 0 despite the 400, since curl counts an error
  // status as a finished transfer unless told to fail on it.
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string url;
    int exit_code;
    const char* connect_code;
    const char* http_code;
    const char* body;
  } cases[] = {
      {"the credential in answer to the challenge, as a webview gives it",
       {"-p", "-x", proxy_url, "--proxy-anyauth", "--proxy-user", credential.username + ":" + credential.password},
       origin.url(),
       0,
       "200",
       "200",
       "scoreboard"},
      {"no credential", {"-p", "-x", proxy_url}, origin.url(), 56, "407", "000", ""},
      {"another credential",
       {"-p", "-x", proxy_url, "--proxy-user", credential.username + ":guess"},
       origin.url(),
       56,
       "407",
       "000",
       ""},
      {"plain HTTP through the proxy",
       {"-x", proxy_url, "--proxy-user", credential.username + ":" + credential.password},
       origin.url(),
       0,
       "000",
       "400",
       ""},
      {"the blocked host",
       {"-p", "-x", proxy_url, "--proxy-user", credential.username + ":" + credential.password},
       "https://www.googletagmanager.com/gtm.js",
       56,
       "502",
       "000",
       ""},
  };
  // The cases share one proxy and run in order, so each also shows that the refusals before it
  // left the proxy able to answer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = curl(c.options, c.url);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.connect_code, c.connect_code);
    EXPECT_EQ(run.http_code, c.http_code);
    EXPECT_EQ(run.body, c.body);
  }
}

}  // namespace
}  // namespace tarvik::testing
