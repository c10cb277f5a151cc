#pragma once
// What the update commands ask of the machinery that talks to the release server and installs:
// a check, a download that can be abandoned, and an install. The real backend uses the network and
// the per-user install; tests use a fake.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/app.hpp"
#include "core/result.hpp"
#include "updater/update_record.hpp"
#include "updater/updater_settings.hpp"

namespace tarvik::updater {

using CheckDone = std::function<void(Result<std::optional<UpdateRecord>>)>;
// The verified package's bytes, or the error text.
using DownloadDone = std::function<void(Result<std::string>)>;
// Abandons a running download; `done` is then never called with bytes (it may not be called at all).
using AbandonDownload = std::function<void()>;

class UpdaterBackend {
 public:
  virtual ~UpdaterBackend() = default;
  // Asks the release endpoint; `done` is called once, from any thread.
  virtual void check(const Updater& updater, CheckDone done) = 0;
  // Downloads the record's package and verifies its signature (on a worker of `app`, not on the
  // thread that drives every transfer); `done` is called once, from any thread.
  virtual AbandonDownload download(App& app, const UpdateRecord& record, DownloadDone done) = 0;
  // Installs the verified package and starts the new version, after the record's before-exit
  // action; answers only when that failed (the previous version then stays in place). Blocks; runs
  // on a worker.
  virtual Status install(App& app, const UpdateRecord& record, const std::string& package) = 0;
};

// The backend of the program: https with the build's trust file, per-user install.
std::shared_ptr<UpdaterBackend> make_release_backend();

}  // namespace tarvik::updater
