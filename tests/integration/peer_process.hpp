#pragma once
// Real programs as test peers: a daemon started in the foreground with a private configuration
// and stopped at the end of the test, and a one-shot program whose output and exit status are
// answered.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing {

// A scratch directory that is removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  // Writes `text` to `name` inside the directory and answers its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

class Daemon {
 public:
  // Starts `argv` with standard output and error going to `log`.
  Daemon(std::vector<std::string> argv, const std::filesystem::path& log);
  ~Daemon();  // asks it to end, then waits for it
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  // Waits (up to a guard time) until something accepts connections on 127.0.0.1:`port`; false
  // when the daemon ended or never listened.
  bool wait_listening(uint16_t port);

 private:
  pid_t pid_ = -1;
};

struct ProgramRun {
  int exit_code = -1;
  std::string out;
};

// Runs `argv` to its end (no shell) and answers its exit code and standard output.
ProgramRun run_program(const std::vector<std::string>& argv);

// True when `program` is an executable file.
bool installed(const std::filesystem::path& program);

}  // namespace tarvik::testing
