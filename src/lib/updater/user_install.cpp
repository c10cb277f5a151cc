/*
 * Unpacks a release package next to the installed versions, points the `current` link at it and
 * starts the program through that link. install_package drives the steps: install_root_of confirms
 * the folder layout, the package is unpacked and checked in a ".partial" folder, and a rename
 * gives that folder its final name. A failure before the link is switched leaves `current` as it
 * was; a failed start afterwards points it back at the previous version.
 */
#include "updater/user_install.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/diagnostics.hpp"
#include "base/file_read.hpp"
#include "updater/package_archive.hpp"

extern char** environ;

namespace tarvik::updater {
namespace fs = std::filesystem;
namespace {

// The version a marker file names; empty when it cannot be read or is longer than a version line.
std::string read_marker(const fs::path& file) {
  constexpr size_t kMarkerLimit = 4096;
  auto read = read_file(file, kMarkerLimit);
  if (!read) return "";
  // Only the end is trimmed: "2.2.17\n" becomes "2.2.17", but a leading space stays and fails the
  // version comparison in install_package.
  std::string text = std::move(read).value();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Flushes the folder's entries, so a rename inside it survives a power loss. Best effort: a
// failure is not reported.
void sync_directory(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Points `current` at `target` (relative to the root) with one rename over the old link.
Status point_current_at(const fs::path& root, const fs::path& target) {
  std::error_code ec;
  fs::path staged = root / "current.next";
  // A staged link left by an interrupted run would make create_symlink fail.
  fs::remove(staged, ec);
  fs::create_symlink(target, staged, ec);
  if (ec) return make_error("The new version could not be selected.");
  // rename replaces the link itself without following it, so `current` names either the old or the
  // new version, with no gap between.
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
  // Resolves links first: a program started as {root}/current/bin/... yields its real path under
  // {root}/versions, which the checks below need.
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
  // A session of its own detaches the new program from this one's terminal. The empty mask matters
  // because a child otherwise inherits the signals blocked in the calling thread.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // Returns an error number instead of setting errno. The child is not waited for, so success says
  // nothing about how it runs later.
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return make_error("The new version could not be started.");
  return {};
}

Status install_package(const InstallStep& step, const fs::path& package) {
  ASSIGN_OR_RETURN(auto root, install_root_of(step.executable));

  std::error_code ec;
  // Earlier versions kept downloads in a folder of their own: an empty one left over goes.
  fs::remove(root / "downloads", ec);
  fs::path versions = root / "versions";
  fs::path partial = versions / (step.version + ".partial");
  fs::path final_dir = versions / step.version;
  // Files left by an interrupted attempt would otherwise mix with the new ones, since
  // create_directory accepts an existing folder.
  fs::remove_all(partial, ec);
  fs::create_directory(partial, ec);
  if (ec) return make_error("The update could not be unpacked.");
  ::chmod(partial.c_str(), 0755);
  auto cleanup = [&] {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
  };
  if (auto unpacked = unpack_release_archive(package, partial, step.limits); !unpacked) {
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

  // Read before the switch, as the way back if the new version does not start.
  fs::path previous = fs::read_symlink(root / "current", ec);
  if (ec) {
    cleanup();
    return make_error(kNotSelfUpdating);
  }
  // rename cannot replace a folder that has files in it, so an earlier copy of the same version
  // goes first.
  fs::remove_all(final_dir, ec);
  if (::rename(partial.c_str(), final_dir.c_str()) != 0) {
    cleanup();
    return make_error("The update could not be put in place.");
  }
  // The folder's new name is flushed before the link changes, so that after a crash `current` does
  // not name a folder missing from disk.
  sync_directory(versions);
  RETURN_IF_ERROR(point_current_at(root, fs::path("versions") / step.version));

  // Runs before the start, so the new program finds what this action saved.
  if (step.before_exit) step.before_exit();
  auto start = step.start_program ? step.start_program : start_detached;
  if (auto started = start(root / "current" / "bin" / kProgramName); !started) {
    if (auto back = point_current_at(root, previous); !back)
      diag::line("[updater] could not select the previous version again");
    return started;
  }
  return {};
}

}  // namespace tarvik::updater
