// The memory an update download and unpack takes, by package size: a package of random (so
// incompressible) bytes is served over loopback and fetched three ways, each time printing how far
// the process's peak resident memory rose above where it stood before:
//   held in memory   the body collected in the reply, as release downloads once were
//   streamed         the body written to a file and hashed for the signature as it arrives
//   unpacked         the downloaded file read and written out member by member
// Usage: update_package_bench [package MiB, default 200]
#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/http_transfer.hpp"
#include "updater/minisign.hpp"
#include "updater/package_archive.hpp"

namespace fs = std::filesystem;
using namespace tarvik;

namespace {

// The field name is passed with its colon, so the number starts right after the prefix: atol skips
// the blanks and stops at the unit, and "VmRSS:   51200 kB" gives 51200. A field that is not there
// gives -1.
long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

// Resets the peak to the current resident size (Linux's clear_refs "5").
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One measured step. start() lowers the peak to the present size and then notes that size;
// grew_mib() reads the peak later, so it has to be called before another stage's start() resets
// the peak. With 51200 KiB before and a peak of 256000 KiB it gives 200.0 MiB.
struct Stage {
  long before_kib = 0;
  void start() {
    reset_peak();
    before_kib = status_kib("VmRSS:");
  }
  double grew_mib() const { return static_cast<double>(status_kib("VmHWM:") - before_kib) / 1024.0; }
};

// A package: the program, the marker and one large member of random bytes.
void make_package(const fs::path& file, size_t megabytes) {
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  // Random bytes do not shrink at any level, so a higher one would cost time and gain nothing.
  archive_write_set_filter_option(a, "gzip", "compression-level", "1");
  archive_write_open_filename(a, file.c_str());
  // The header, with the member's size in it, is written before fill() runs, so fill() has to
  // write exactly `size` bytes.
  auto add = [&](const std::string& name, size_t size, auto fill) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0755);
    archive_entry_set_size(e, static_cast<la_int64_t>(size));
    archive_write_header(a, e);
    fill();
    archive_entry_free(e);
  };
  std::string version = "2.2.17\n";
  add("bin/tarvik-skelmar", 10, [&] { archive_write_data(a, "#!/bin/sh\n", 10); });
  add("share/tarvik-skelmar/VERSION", version.size(), [&] { archive_write_data(a, version.data(), version.size()); });
  // The fixed seed gives the same bytes on every run. They are made and written one chunk at a
  // time (131072 words of 8 bytes), so the number of rounds equals the size in MiB declared for
  // the member.
  std::mt19937_64 random(42);
  std::vector<uint64_t> chunk(1 << 17);  // 1 MiB
  add("share/tarvik-skelmar/blob", megabytes << 20, [&] {
    for (size_t i = 0; i < megabytes; ++i) {
      for (auto& word : chunk) word = random();
      archive_write_data(a, chunk.data(), chunk.size() * sizeof(uint64_t));
    }
  });
  // Closing writes the end of the archive and of the gzip stream, so the file's size is final when
  // main() reads it.
  archive_write_close(a);
  archive_write_free(a);
}

// Serves `file` to every request on a loopback port until stopped.
class FileServer {
 public:
  // The port is left at 0, so the kernel picks a free one and getsockname() tells which. The
  // socket is already listening when the thread starts, so a client may connect as soon as the
  // constructor returns.
  explicit FileServer(fs::path file) : file_(std::move(file)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The flag stops the loop if the thread is busy with a reply; the shutdown wakes it if it is
  // blocked in accept4(). Without either, the join could wait forever.
  ~FileServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/package.tar.gz"; }

 private:
  // Answers one connection at a time. The request is read up to the blank line that ends its head
  // but is not interpreted, and every reply closes its connection, so each transfer connects anew.
  void serve() {
    while (!stopping_) {
      int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) return;
      std::string head;
      char buffer[1024];
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(peer, buffer, sizeof buffer);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
      }
      int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      ::fstat(fd, &st);
      std::string reply =
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(st.st_size) +
          "\r\nConnection: close\r\n\r\n";
      (void)::write(peer, reply.data(), reply.size());
      off_t offset = 0;
      // sendfile() may send less than asked and moves `offset` on by what it sent, so the loop
      // asks for the rest. The file's bytes pass through no buffer of this process, which matters
      // because the server runs inside the process whose memory is measured.
      while (offset < st.st_size)
        if (::sendfile(peer, fd, &offset, static_cast<size_t>(st.st_size - offset)) <= 0) break;
      ::close(fd);
      ::close(peer);
    }
  }

  fs::path file_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

// The stages depend on their order: the unpacking reads the file that the streamed download left
// behind.
int main(int argc, char** argv) {
  size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  // mkdtemp() replaces the six X's inside the string itself, so the path is taken from `pattern`
  // after the call.
  std::string pattern = (fs::temp_directory_path() / "tarvik-update-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  fs::path dir = pattern;
  fs::path package = dir / "package.tar.gz";
  make_package(package, megabytes);
  double package_mib = static_cast<double>(fs::file_size(package)) / (1 << 20);
  FileServer server(package);

  http::HttpRequest request;
  request.url = server.url();
  request.raw_body = true;
  http::HttpLimits limits;
  limits.total_timeout = std::chrono::minutes(10);
  // 268435456 bytes: room for the default 200 MiB package with its tar and gzip overhead, while an
  // argument of 256 or more makes a package above this limit.
  limits.max_reply_bytes = 256ull << 20;
  (void)http::perform_transfer(request, limits);  // warms up the transfer thread and libcurl

  std::printf("update package of %.1f MiB (%zu MiB of random bytes inside)\n", package_mib, megabytes);
  Stage held;
  held.start();
  {
    // The reply lives in this block, so it is gone before the next stage notes its starting size.
    // The kernel keeps the peak, so the growth can still be read after the block.
    auto reply = http::perform_transfer(request, limits);
    if (!reply || reply->text.size() != fs::file_size(package)) {
      std::printf("the held download failed\n");
      return 1;
    }
  }
  std::printf("  held in memory: peak resident memory +%.1f MiB\n", held.grew_mib());

  Stage streamed;
  streamed.start();
  {
    fs::path into = dir / "download.tar.gz";
    int fd = ::open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    updater::MinisignHasher hasher;
    http::HttpRequest to_file = request;
    // Hashes and writes the same piece in arrival order, so the package is never gathered in a
    // buffer here. A short or failed write answers false.
    to_file.body_sink = [&](std::string_view bytes) {
      hasher.update(bytes);
      return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    };
    auto reply = http::perform_transfer(to_file, limits);
    ::fsync(fd);
    ::close(fd);
    (void)hasher.finish();
    // The size is compared as well, so a file cut short counts as a failure even when the transfer
    // reported success.
    if (!reply || fs::file_size(into) != fs::file_size(package)) {
      std::printf("the streamed download failed\n");
      return 1;
    }
  }
  std::printf("  streamed to a file and hashed: peak resident memory +%.1f MiB\n", streamed.grew_mib());

  Stage unpacked;
  unpacked.start();
  fs::create_directory(dir / "unpacked");
  auto outcome = updater::unpack_release_archive(dir / "download.tar.gz", dir / "unpacked");
  if (!outcome) {
    std::printf("unpacking failed: %s\n", outcome.error().c_str());
    return 1;
  }
  std::printf("  unpacked: peak resident memory +%.1f MiB\n", unpacked.grew_mib());
  fs::remove_all(dir);
  return 0;
}
