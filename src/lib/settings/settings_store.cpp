#include "settings/settings_store.hpp"

#include <condition_variable>
#include <mutex>

#include "base/diagnostics.hpp"
#include "settings/app_cache_json.hpp"
#include "settings/app_cache_reader.hpp"
#include "settings/merge.hpp"
#include "settings/password_keyring.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_state.hpp"

namespace tarvik::settings {
namespace {

struct StoredRecord {
  AppCache record;
  // A file exists but holds no settings record; its bytes are kept aside before a write.
  bool unusable = false;
  std::string unusable_bytes;
};

// Reads the record at `path`. Must run under the settings lock.
Result<StoredRecord> read_stored(const std::filesystem::path& path) {
  ASSIGN_OR_RETURN(auto bytes, read_settings_bytes(path));
  StoredRecord stored;
  if (!bytes) return stored;
  auto parsed = read_app_cache_text(*bytes);
  if (parsed) {
    stored.record = std::move(*parsed);
  } else {
    stored.unusable = true;
    stored.unusable_bytes = std::move(*bytes);
  }
  return stored;
}

// Passwords on their way to the keyring. A keyring may first ask the user (to unlock it, or to
// create one) and answers only then, so no store runs on the event loop or under the settings
// lock: one worker task at a time stores them, and of several waiting only the newest.
struct PasswordQueue {
  std::mutex mutex;
  std::condition_variable settled;
  std::optional<std::pair<std::string, std::string>> waiting;  // user name, password
  bool storing = false;
};

PasswordQueue& password_queue() {
  static PasswordQueue queue;
  return queue;
}

void store_waiting_passwords() {
  auto& queue = password_queue();
  for (;;) {
    std::pair<std::string, std::string> sign_in;
    {
      std::lock_guard<std::mutex> lock(queue.mutex);
      if (!queue.waiting) {
        queue.storing = false;
        queue.settled.notify_all();
        return;
      }
      sign_in = std::move(*queue.waiting);
      queue.waiting.reset();
    }
    auto stored = password_keyring()->store(sign_in.first, sign_in.second);
    if (!stored)
      diag::line("[settings] no keyring answered (" + stored.error() + "); the saved password is not remembered");
  }
}

// The file form never carries the password: a password in the record (a new one, or one left in
// the file by an older version) is handed to the keyring, under the record's saved user name.
void move_password_to_keyring(App& app, AppCache& record) {
  if (!record.saved_password) return;
  auto& queue = password_queue();
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.waiting = std::pair{record.saved_username.value_or(""), std::move(*record.saved_password)};
    start = !queue.storing;
    queue.storing = true;
  }
  record.saved_password.reset();
  if (start) app.workers.spawn(store_waiting_passwords);
}

template <class Fn>
auto with_settings_lock(App& app, Fn&& fn) -> decltype(fn()) {
  // The lock's own fault (poisoned) or the function's answer, which is itself a result. Moving the
  // answer out of the outer result in place keeps GCC from a false "maybe uninitialized".
  auto result = app.state.get<AppCacheLock>().lock.with(std::forward<Fn>(fn));
  if (!result) return result.take_error();
  return std::move(*result);
}

}  // namespace

Result<AppCache> load_cache(App& app) {
  return with_settings_lock(app, [&]() -> Result<AppCache> {
    ASSIGN_OR_RETURN(auto path, cache_path());
    ASSIGN_OR_RETURN(auto stored, read_stored(path));
    return std::move(stored.record);
  });
}

AppCache load_app_cache_or_default(App& app) {
  auto record = load_cache(app);
  return record ? std::move(*record) : app_cache_default();
}

Status update_settings(App& app, const std::function<void(AppCache&)>& change, bool notify) {
  return with_settings_lock(app, [&]() -> Status {
    ASSIGN_OR_RETURN(auto path, cache_path());
    auto stored = read_stored(path);
    if (!stored) return stored.take_error();  // something is there but unreadable: leave it alone
    if (stored->unusable) {
      auto bad = path;
      bad += kBadSettingsSuffix;
      RETURN_IF_ERROR(write_file_atomically(bad, stored->unusable_bytes));
      diag::line(std::string("[settings] the settings file held no valid settings; kept it as ") + kSettingsFileName +
                 kBadSettingsSuffix + " and started from the defaults");
    }
    change(stored->record);
    move_password_to_keyring(app, stored->record);
    RETURN_IF_ERROR(write_file_atomically(path, app_cache_to_json_pretty(stored->record)));
    if (notify) emit_event(app, "overlay-settings-changed", nullptr);
    return {};
  });
}

bool settle_password_stores(std::chrono::milliseconds limit) {
  auto& queue = password_queue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  return queue.settled.wait_for(lock, limit, [&] { return !queue.storing; });
}

Status save_app_cache(App& app, AppCachePayload update) {
  return update_settings(
      app, [&](AppCache& record) { merge_payload(record, std::move(update)); }, true);
}

}  // namespace tarvik::settings
