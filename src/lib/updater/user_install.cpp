#include "updater/user_install.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

#include "core/diagnostics.hpp"
#include "updater/archive_check.hpp"

extern char** environ;

namespace tarvik::updater {
namespace fs = std::filesystem;
namespace {

std::string read_marker(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

Status write_file(const fs::path& file, const std::string& bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return make_error("The update could not be saved.");
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      return make_error("The update could not be saved.");
    }
    done += static_cast<size_t>(n);
  }
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) return make_error("The update could not be saved.");
  return {};
}

void sync_directory(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Runs tar by its argument vector (no shell) and ends it when it runs past the limit.
Status unpack(const fs::path& package, const fs::path& into, std::chrono::seconds limit) {
  std::vector<std::string> args = {"tar", "--extract", "--gzip", "--no-same-owner", "--no-overwrite-dir",
                                   "--file", package.string(), "--directory", into.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "tar", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return make_error("The update could not be unpacked: tar is missing.");
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return make_error("The update could not be unpacked.");
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return make_error("Unpacking the update took too long.");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return make_error("The update could not be unpacked.");
  return {};
}

// Points `current` at `target` (relative to the root) with one rename over the old link.
Status point_current_at(const fs::path& root, const fs::path& target) {
  std::error_code ec;
  fs::path staged = root / "current.next";
  fs::remove(staged, ec);
  fs::create_symlink(target, staged, ec);
  if (ec) return make_error("The new version could not be selected.");
  if (::rename(staged.c_str(), (root / "current").c_str()) != 0) {
    fs::remove(staged, ec);
    return make_error("The new version could not be selected.");
  }
  sync_directory(root);
  return {};
}

}  // namespace

Result<fs::path> install_root_of(const fs::path& executable) {
  std::error_code ec;
  fs::path real = fs::canonical(executable, ec);
  if (ec) return make_error(kNotSelfUpdating);
  // {root}/versions/{version}/bin/tarvik-skelmar
  fs::path bin = real.parent_path();
  fs::path version_dir = bin.parent_path();
  fs::path versions = version_dir.parent_path();
  fs::path root = versions.parent_path();
  if (real.filename() != kProgramName || bin.filename() != "bin" || versions.filename() != "versions")
    return make_error(kNotSelfUpdating);
  if (!fs::is_symlink(root / "current", ec)) return make_error(kNotSelfUpdating);
  return root;
}

Status start_detached(const fs::path& program) {
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return make_error("The new version could not be started.");
  return {};
}

Status install_package(const InstallStep& step, const std::string& package) {
  auto root = install_root_of(step.executable);
  if (!root) return root.take_error();
  if (auto checked = check_release_archive(package); !checked) return checked;

  std::error_code ec;
  fs::path downloads = *root / "downloads";
  fs::create_directories(downloads, ec);
  fs::path file = downloads / ("tarvik-skelmar-" + step.version + ".tar.gz");
  if (auto saved = write_file(file, package); !saved) return saved;

  fs::path versions = *root / "versions";
  fs::path partial = versions / (step.version + ".partial");
  fs::path final_dir = versions / step.version;
  fs::remove_all(partial, ec);
  fs::create_directory(partial, ec);
  if (ec) return make_error("The update could not be unpacked.");
  ::chmod(partial.c_str(), 0755);
  auto cleanup = [&] {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    fs::remove(file, ignored);
  };
  if (auto unpacked = unpack(file, partial, step.unpack_time_limit); !unpacked) {
    cleanup();
    return unpacked;
  }
  if (read_marker(partial / kVersionMarker) != step.version) {
    cleanup();
    return make_error("The update package does not hold version " + step.version + ".");
  }
  fs::path program = partial / "bin" / kProgramName;
  if (!fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) {
    cleanup();
    return make_error("The update package holds no program.");
  }

  fs::path previous = fs::read_symlink(*root / "current", ec);
  if (ec) {
    cleanup();
    return make_error(kNotSelfUpdating);
  }
  fs::remove_all(final_dir, ec);
  if (::rename(partial.c_str(), final_dir.c_str()) != 0) {
    cleanup();
    return make_error("The update could not be put in place.");
  }
  fs::remove(file, ec);
  sync_directory(versions);
  if (auto switched = point_current_at(*root, fs::path("versions") / step.version); !switched) return switched;

  if (step.before_exit) step.before_exit();
  auto start = step.start_program ? step.start_program : start_detached;
  if (auto started = start(*root / "current" / "bin" / kProgramName); !started) {
    if (auto back = point_current_at(*root, previous); !back)
      diag::line("[updater] could not select the previous version again");
    return started;
  }
  return {};
}

}  // namespace tarvik::updater
