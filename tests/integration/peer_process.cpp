/*
 * Starts real programs with posix_spawn and collects them with waitpid. A Daemon writes to a log
 * file and is polled: wait_listening tries the port and checks between tries whether the child has
 * ended, and the destructor stops and reaps it. run_program instead reads a pipe to its end before
 * it waits, so a child with much output can't block on a full pipe. A ScratchDir that holds a
 * daemon's files has to outlive that daemon.
 */
#include "peer_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tarvik::testing {

namespace {

// The pointers lead into the strings of `argv`, so that vector must stay alive and unchanged until
// the spawn call has returned.
std::vector<char*> c_argv(std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (auto& arg : argv) out.push_back(arg.data());
  out.push_back(nullptr);
  return out;
}

bool accepts(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-proxy-peer-XXXXXX").string();
  // mkdtemp fills in the X's in place, so `pattern` holds the real path only after this call.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Daemons started as root drop to their own users; they must still read their files here.
  ::chmod(path_.c_str(), 0755);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDir::write(const std::string& name, const std::string& text) const {
  auto file = path_ / name;
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the path is handed on.
  std::ofstream(file, std::ios::binary) << text;
  ::chmod(file.c_str(), 0644);
  return file;
}

Daemon::Daemon(std::vector<std::string> argv, const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Has to follow the open of descriptor 1: both streams then share one file offset and don't
  // overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  auto args = c_argv(argv);
  int failed = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) pid_ = -1;
}

Daemon::~Daemon() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // 500 waits of 10 ms give the child about 5 seconds before SIGKILL.
  for (int i = 0; i < 500; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool Daemon::wait_listening(uint16_t port) {
  if (pid_ <= 0) return false;
  for (int i = 0; i < 2000; ++i) {
    if (accepts(port)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is reaped here, and its pid may be used again, so the destructor must not signal
      // it.
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

ProgramRun run_program(const std::vector<std::string>& argv_in) {
  std::vector<std::string> argv = argv_in;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  auto args = c_argv(argv);
  pid_t pid = -1;
  int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  ProgramRun run;
  if (failed) {
    ::close(pipe_fds[0]);
    return run;
  }
  char buffer[65536];
  // Read answers 0 only once every write end is closed, the parent's own included.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool installed(const std::filesystem::path& program) { return ::access(program.c_str(), X_OK) == 0; }

}  // namespace tarvik::testing
