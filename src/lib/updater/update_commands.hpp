#pragma once
// The update commands of the sign-in page and the games panel: `update_check` asks the release
// endpoint and keeps what it offers, `update_install` downloads, verifies and installs it (the
// program then ends and the new version starts), `update_cancel` stops an install that still
// downloads.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/dispatcher.hpp"
#include "updater/updater_backend.hpp"

namespace tarvik::updater {

struct UpdaterSetup {
  std::shared_ptr<UpdaterBackend> backend;  // the release backend when empty
  // The plugin settings the updater reads: the configuration's when empty.
  std::function<nlohmann::ordered_json(App&)> plugins;
  // Runs inside an install between the registration of its cancel waiter and its move from Idle to
  // Downloading: the place where tests put a cancel request to check that the install sees it.
  std::function<void()> before_download_step;
};

void register_update_commands(CommandTable& table, UpdaterSetup setup = {});

// Ends a failed install: the install flag off, the state Idle, one "[updater] install not done: "
// line; answers the message as the error.
Error reset_install_state(App& app, const std::string& message);

// The download's headers after the Authorization rule: an Authorization header is kept only for an
// https URL on the service host (any port).
std::vector<std::pair<std::string, std::string>> download_headers(
    const std::string& url, std::vector<std::pair<std::string, std::string>> headers,
    std::string_view service_base_url);

}  // namespace tarvik::updater
