#pragma once
// What the update commands ask of the machinery that talks to the release server and installs:
// a check, a download that can be abandoned, and an install. The real backend uses the network and
// the per-user install; tests use a fake.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/app.hpp"
#include "core/http_transfer.hpp"
#include "base/result.hpp"
#include "updater/update_record.hpp"
#include "updater/updater_settings.hpp"

namespace tarvik::updater {

using CheckDone = std::function<void(Result<std::optional<UpdateRecord>>)>;

// A downloaded package in a file of its own; the file is removed when the last holder lets go of
// it, after the install or its failure.
class DownloadedPackage {
 public:
  explicit DownloadedPackage(std::filesystem::path file) : file_(std::move(file)) {}
  ~DownloadedPackage() { discard(); }
  DownloadedPackage(const DownloadedPackage&) = delete;
  DownloadedPackage& operator=(const DownloadedPackage&) = delete;
  const std::filesystem::path& file() const { return file_; }
  // Removes the file now, where the owner may not get to drop its last reference (the program is
  // about to end).
  void discard() {
    std::error_code ignored;
    if (!file_.empty()) std::filesystem::remove(file_, ignored);
    file_.clear();
  }

 private:
  std::filesystem::path file_;
};

// The verified package, or the error text.
using DownloadDone = std::function<void(Result<std::shared_ptr<DownloadedPackage>>)>;
// Abandons a running download; `done` is then never called with bytes (it may not be called at all).
using AbandonDownload = std::function<void()>;

class UpdaterBackend {
 public:
  virtual ~UpdaterBackend() = default;
  // Asks the release endpoint; `done` is called once, from any thread.
  virtual void check(const Updater& updater, CheckDone done) = 0;
  // Whether this copy of the program can install an update at all, asked before anything is
  // downloaded; the error text says why not.
  virtual Status can_install(App& app) = 0;
  // Downloads the record's package and verifies its signature (on a worker of `app`, not on the
  // thread that drives every transfer); `done` is called once, from any thread.
  virtual AbandonDownload download(App& app, const UpdateRecord& record, DownloadDone done) = 0;
  // Installs the verified package and starts the new version, after the record's before-exit
  // action; answers only when that failed (the previous version then stays in place). Blocks; runs
  // on a worker.
  virtual Status install(App& app, const UpdateRecord& record, const DownloadedPackage& package) = 0;
};

// What the release backend starts outside the program; the real ones when empty. Tests hold a
// transfer at a chosen point with the first and record the start of the new version with the second.
struct ReleaseBackendSeams {
  std::function<void(const http::HttpRequest&, const http::HttpLimits&, http::TransferDone)> start_transfer;
  std::function<Status(const std::filesystem::path&)> start_program;
};

// The backend of the program: https with the build's trust file, per-user install.
std::shared_ptr<UpdaterBackend> make_release_backend(ReleaseBackendSeams seams = {});

}  // namespace tarvik::updater
