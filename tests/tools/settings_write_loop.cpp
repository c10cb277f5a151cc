// Test helper: rewrites the settings file through the store's writer, record after record, until
// it is killed. The crash-safety test kills it at random moments and then checks the file.
// The settings folder comes from XDG_CONFIG_HOME.
#include <cstdio>

#include "core/app.hpp"
#include "platform/fake/fake_platform.hpp"
#include "settings/settings_store.hpp"
#include "settings_write_loop_record.hpp"

int main() {
  auto context = tarvik::config::build_context();
  if (!context) return 2;
  tarvik::platform::fake::FakePlatform platform;
  tarvik::SharedState state;
  tarvik::Workers workers(1);
  tarvik::App app{platform, *context, state, workers};
  for (uint32_t n = 1;; ++n) {
    auto written = tarvik::settings::update_settings(
        app, [n](tarvik::settings::AppCache& record) { record = tarvik::testing::write_loop_record(n); });
    if (!written) {
      std::fprintf(stderr, "[settings] write loop: %s\n", written.error().c_str());
      return 1;
    }
  }
}
