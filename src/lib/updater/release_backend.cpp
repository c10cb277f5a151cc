// The program's updater backend: the release manifest and the package over https (with the build's
// own trust file in demo and test builds), the package's minisign signature checked before anything
// else looks at it, and the per-user install.
#include <algorithm>

#include "configuration/build_settings.hpp"
#include "service/http_transfer.hpp"
#include "updater/minisign.hpp"
#include "updater/release_manifest.hpp"
#include "updater/updater_backend.hpp"
#include "updater/user_install.hpp"

namespace tarvik::updater {
namespace {

inline constexpr size_t kMaxPackageBytes = 256ull * 1024 * 1024;

class ReleaseBackend : public UpdaterBackend {
 public:
  void check(const Updater& updater, CheckDone done) override {
    service::HttpRequest request;
    request.url = updater.manifest_url;
    request.https_only = true;
    request.ca_file = std::string(config::kUpdaterCaFile);
    request.headers = {{"Accept", "application/json"}};
    service::HttpLimits limits;
    limits.total_timeout = updater.timeout;
    limits.connect_timeout = std::min<std::chrono::milliseconds>(std::chrono::seconds(10), updater.timeout);
    limits.max_reply_bytes = kMaxManifestBytes;
    std::string platform_key = std::string(release_target()) + "-" + std::string(release_arch());
    service::start_transfer(request, limits, [updater, platform_key, done](Result<service::HttpReply> reply) {
      if (!reply) return done(reply.take_error());
      auto offer = read_release_manifest(reply->status, reply->text, platform_key, updater.current_version);
      if (!offer) return done(offer.take_error());
      if (!*offer) return done(std::optional<UpdateRecord>());
      UpdateRecord record;
      record.version = (*offer)->version;
      record.current_version = updater.current_version;
      record.notes = (*offer)->notes;
      record.url = (*offer)->url;
      record.signature = (*offer)->signature;
      record.public_key = updater.public_key;
      record.timeout = updater.timeout;
      record.before_exit = updater.before_exit;
      done(std::optional<UpdateRecord>(std::move(record)));
    });
  }

  AbandonDownload download(App& app, const UpdateRecord& record, DownloadDone done) override {
    auto abandon = std::make_shared<std::atomic<bool>>(false);
    auto key = read_minisign_key(record.public_key);
    if (!key) {
      done(key.take_error());
      return [] {};
    }
    service::HttpRequest request;
    request.url = record.url;
    request.headers = record.headers;
    request.https_only = true;
    request.max_redirects = 3;
    request.ca_file = std::string(config::kUpdaterCaFile);
    request.raw_body = true;
    request.abandon = abandon;
    service::HttpLimits limits;
    limits.total_timeout = record.timeout;
    limits.connect_timeout = std::min<std::chrono::milliseconds>(std::chrono::seconds(10), record.timeout);
    limits.max_reply_bytes = kMaxPackageBytes;
    App* handle = &app;
    service::start_transfer(request, limits,
                            [handle, key = *key, signature = record.signature, done](Result<service::HttpReply> reply) {
                              if (!reply) return done(reply.take_error());
                              if (reply->status != 200)
                                return done(make_error("The release server answered with status " +
                                                       std::to_string(reply->status) + "."));
                              auto package = std::make_shared<std::string>(std::move(reply->text));
                              handle->workers.spawn([key, signature, done, package] {
                                if (auto verified = verify_minisign(key, *package, signature); !verified)
                                  return done(verified.take_error());
                                done(std::move(*package));
                              });
                            });
    return [abandon] { abandon->store(true); };
  }

  Status install(App& app, const UpdateRecord& record, const std::string& package) override {
    auto executable = app.platform.executable_path();
    if (!executable) return make_error(kNotSelfUpdating);
    InstallStep step;
    step.executable = *executable;
    step.version = record.version;
    step.before_exit = record.before_exit;
    return install_package(step, package);
  }
};

}  // namespace

std::shared_ptr<UpdaterBackend> make_release_backend() { return std::make_shared<ReleaseBackend>(); }

}  // namespace tarvik::updater
