#pragma once
// The settings store as the rest of the program uses it. Every read and every write of the
// settings file takes `AppCacheLock`; every write is one whole read-modify-write that replaces the
// file atomically, so concurrent writers never lose each other's changes and no reader ever meets
// a half-written file. A file that does not hold a settings record (empty, truncated, not UTF-8,
// wrong types, duplicate keys) counts as holding none: readers get the defaults, and the first
// writer keeps it aside as `_cache.json.bad` before replacing it. A file that exists but cannot be
// read is never replaced. The saved password never reaches the file: writers hand it to the
// keyring, which a worker updates after the write (a keyring may wait for the user first).
//
// None of these functions waits for the event loop, so they may run on any thread; no caller may
// hold `AppCacheLock` when calling them.
#include <chrono>
#include <functional>
#include <optional>

#include "core/app.hpp"
#include "settings/app_cache.hpp"
#include "settings/settings_state.hpp"

namespace tarvik::settings {

// The stored record under the lock: the defaults when nothing is stored or it is not a settings
// record; the lock's, path's or read's error text otherwise. Writes nothing.
Result<AppCache> load_cache(App& app);

// `load_cache`, with the defaults in place of any error.
AppCache load_app_cache_or_default(App& app);

// Reads the stored record under the lock, lets `change` modify it and writes it back. With
// `notify`, every window is told "overlay-settings-changed" after a successful write (the event is
// queued, not waited for). Errors: the lock's, the path's, the read's or the write's text.
Status update_settings(App& app, const std::function<void(AppCache&)>& change, bool notify = false);

// Waits at most `limit` until every password handed to the keyring so far is stored or refused;
// answers whether that happened in time. The program waits briefly before it ends, so that a
// sign-in followed at once by a close is still remembered.
bool settle_password_stores(std::chrono::milliseconds limit);

// Merges a settings update into the file by the fields' rules and tells every window.
Status save_app_cache(App& app, AppCachePayload update);

}  // namespace tarvik::settings
