// The program's updater backend: the release manifest and the package over https (with the build's
// own trust file in demo and test builds), the package's minisign signature checked before anything
// else looks at it, and the per-user install.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "configuration/build_settings.hpp"
#include "core/http_transfer.hpp"
#include "updater/minisign.hpp"
#include "updater/release_manifest.hpp"
#include "updater/updater_backend.hpp"
#include "updater/user_install.hpp"

namespace tarvik::updater {
namespace {

inline constexpr size_t kMaxPackageBytes = 256ull * 1024 * 1024;
constexpr std::string_view kDownloadPrefix = "download-";
constexpr std::string_view kDownloadSuffix = ".tar.gz";

// Removes the package files of earlier attempts: those of a program that ended during a download,
// and that of an abandoned transfer, whose bytes nobody takes any more (only one install runs).
void remove_old_downloads(const std::filesystem::path& root) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code ignored;
    if (name.starts_with(kDownloadPrefix) && name.ends_with(kDownloadSuffix))
      std::filesystem::remove(it->path(), ignored);
  }
}

// Creates the file of one download attempt under a name of its own, "download-{version}-{n}-XXXXXX.tar.gz":
// the attempt's number in this process and a random part that no other file has. The clean-up of an
// abandoned attempt can then only ever remove its own file, even one that ends after later attempts
// began. Answers the open descriptor and the name, or -1.
int create_download_file(const std::filesystem::path& root, const std::string& version, std::filesystem::path& file) {
  static std::atomic<uint64_t> attempts{0};
  std::string name = (root / (std::string(kDownloadPrefix) + version + "-" + std::to_string(++attempts) + "-XXXXXX" +
                              std::string(kDownloadSuffix)))
                         .string();
  int fd = ::mkostemps(name.data(), static_cast<int>(kDownloadSuffix.size()), O_CLOEXEC);
  if (fd >= 0) file = name;
  return fd;
}

class ReleaseBackend : public UpdaterBackend {
 public:
  explicit ReleaseBackend(ReleaseBackendSeams seams) : seams_(std::move(seams)) {
    if (!seams_.start_transfer) seams_.start_transfer = http::start_transfer;
    if (!seams_.start_program) seams_.start_program = start_detached;
  }

  void check(const Updater& updater, CheckDone done) override {
    http::HttpRequest request;
    request.url = updater.manifest_url;
    request.https_only = true;
    request.ca_file = std::string(config::kUpdaterCaFile);
    request.headers = {{"Accept", "application/json"}};
    http::HttpLimits limits;
    limits.total_timeout = updater.timeout;
    limits.connect_timeout = std::min<std::chrono::milliseconds>(std::chrono::seconds(10), updater.timeout);
    limits.max_reply_bytes = kMaxManifestBytes;
    std::string platform_key = std::string(release_target()) + "-" + std::string(release_arch());
    seams_.start_transfer(request, limits, [updater, platform_key, done](Result<http::HttpReply> reply) {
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

  Status can_install(App& app) override {
    ASSIGN_OR_RETURN(auto root, install_root(app));
    if (::access((root / "versions").c_str(), W_OK | X_OK) != 0 || ::access(root.c_str(), W_OK | X_OK) != 0)
      return make_error(kCannotWriteInstall);
    return {};
  }

  AbandonDownload download(App& app, const UpdateRecord& record, DownloadDone done) override {
    auto key = read_minisign_key(record.public_key);
    if (!key) {
      done(key.take_error());
      return [] {};
    }
    auto root = install_root(app);
    if (!root) {
      done(root.take_error());
      return [] {};
    }
    // The package goes to a file beside the versions as it arrives, hashed on the way for the
    // signature check, so that its size never shows in the program's memory.
    remove_old_downloads(*root);
    auto sink = std::make_shared<PackageSink>();
    std::filesystem::path file;
    sink->fd = create_download_file(*root, record.version, file);
    if (sink->fd < 0) {
      done(make_error(http::kSinkFailed));
      return [] {};
    }
    sink->package = std::make_shared<DownloadedPackage>(file);

    auto abandon = std::make_shared<std::atomic<bool>>(false);
    http::HttpRequest request;
    request.url = record.url;
    request.headers = record.headers;
    request.https_only = true;
    request.max_redirects = 3;
    request.ca_file = std::string(config::kUpdaterCaFile);
    request.raw_body = true;
    request.abandon = abandon;
    request.body_sink = [sink](std::string_view bytes) { return sink->write(bytes); };
    http::HttpLimits limits;
    limits.total_timeout = record.timeout;
    limits.connect_timeout = std::min<std::chrono::milliseconds>(std::chrono::seconds(10), record.timeout);
    limits.max_reply_bytes = kMaxPackageBytes;
    App* handle = &app;
    seams_.start_transfer(
        request, limits, [handle, key = *key, signature = record.signature, sink, done](Result<http::HttpReply> reply) {
          bool saved = sink->close();
          if (!reply) return sink->fail(done, reply.take_error());
          if (reply->status != 200)
            return sink->fail(
                done, make_error("The release server answered with status " + std::to_string(reply->status) + "."));
          if (!saved) return sink->fail(done, make_error(http::kSinkFailed));
          // The legacy signature form reads the whole file: not on the transfer thread.
          handle->workers.spawn([key, signature, sink, done] {
            auto hash = sink->hasher.finish();
            if (auto verified = verify_minisign_file(key, sink->package->file(), hash, signature); !verified)
              return sink->fail(done, verified.take_error());
            done(std::move(sink->package));
          });
        });
    return [abandon] { abandon->store(true); };
  }

  Status install(App& app, const UpdateRecord& record, const DownloadedPackage& package) override {
    auto executable = app.platform.executable_path();
    if (!executable) return make_error(kNotSelfUpdating);
    InstallStep step;
    step.executable = *executable;
    step.version = record.version;
    step.before_exit = record.before_exit;
    step.start_program = seams_.start_program;
    return install_package(step, package.file());
  }

 private:
  ReleaseBackendSeams seams_;

  // The file a download streams into, and the hash taken on the way.
  struct PackageSink {
    int fd = -1;
    bool failed = false;
    MinisignHasher hasher;
    std::shared_ptr<DownloadedPackage> package;

    bool write(std::string_view bytes) {
      hasher.update(bytes);
      while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          failed = true;
          return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
      }
      return true;
    }
    // Closes the file once its last byte is on the disk; false when anything failed.
    bool close() {
      if (fd < 0) return !failed;
      bool synced = ::fsync(fd) == 0;
      ::close(fd);
      fd = -1;
      failed = failed || !synced;
      return !failed;
    }
    // Answers a failed attempt, its file removed first: only this attempt's own file.
    void fail(const DownloadDone& done, Error error) {
      package->discard();
      done(std::move(error));
    }
    ~PackageSink() {
      if (fd >= 0) ::close(fd);
    }
  };

  static Result<std::filesystem::path> install_root(App& app) {
    auto executable = app.platform.executable_path();
    if (!executable) return make_error(kNotSelfUpdating);
    return install_root_of(*executable);
  }
};

}  // namespace

std::shared_ptr<UpdaterBackend> make_release_backend(ReleaseBackendSeams seams) {
  return std::make_shared<ReleaseBackend>(std::move(seams));
}

}  // namespace tarvik::updater
