#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "configuration/app_context.hpp"
#include "configuration/icon_pixels.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

const config::AppContext& context() { return testing::test_context(); }

std::vector<uint8_t> source_file(const std::string& relative) {
  std::ifstream in(std::string(TARVIK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A file of the front end made at build time (the game window scripts), or empty.
std::vector<uint8_t> generated_file(std::string_view key) {
  std::ifstream in(std::string(TARVIK_GENERATED_PUBLIC_DIR) + std::string(key), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(Configuration, IdentityVersionAndDeclaredWindow) {
  const auto& c = context();
  EXPECT_EQ(c.package.version.display(), "2.2.16");
  EXPECT_EQ(c.config.identifier, "com.kelvane");
  ASSERT_EQ(c.config.plugins.size(), 1u);
  ASSERT_TRUE(c.config.plugins.contains("updater"));
  EXPECT_EQ(c.config.plugins["updater"]["windows"]["installMode"], "passive");
  ASSERT_EQ(c.config.windows.size(), 1u);
  const auto& login = c.config.windows[0];
  EXPECT_EQ(login.label, "login");
  EXPECT_EQ(login.page, "index.html");
  EXPECT_EQ(login.width, 524);
  EXPECT_EQ(login.height, 600);
  EXPECT_FALSE(login.resizable);
  EXPECT_FALSE(login.visible);
  EXPECT_FALSE(login.decorations);
  EXPECT_TRUE(login.transparent);
}

TEST(Configuration, SemanticVersionParsing) {
  EXPECT_EQ(config::parse_semantic_version("10.0.3")->display(), "10.0.3");
  for (const char* bad : {"2.2", "2.2.16-beta", "v2.2.16", "2..16", "02.2.16", ""})
    EXPECT_FALSE(config::parse_semantic_version(bad).ok()) << bad;
}

TEST(Configuration, IconsAreTheDecodedFrontEndPictures) {
  EXPECT_EQ(config::login_icon_rgba().size(), 262144u);
  auto small = config::default_icon_rgba();
  ASSERT_EQ(small.size(), 1024u);
  bool any_opaque = false;
  for (size_t i = 3; i < small.size(); i += 4) any_opaque |= small[i] == 255;
  EXPECT_TRUE(any_opaque) << "the 16x16 picture should not be blank";
}

TEST(EmbeddedAssets, EveryFileIsFoundByItsExactKey) {
  const auto& assets = context().assets;
  auto keys = assets.keys();
  ASSERT_FALSE(keys.empty());
  std::set<std::string_view> unique(keys.begin(), keys.end());
  EXPECT_EQ(unique.size(), keys.size());
  for (auto key : keys) {
    auto body = assets.lookup(key);
    ASSERT_TRUE(body.has_value()) << key;
    // Files the build makes (pages, scripts, vendored libraries) come from the generated folder,
    // every other file from public/.
    bool build_made = std::filesystem::exists(std::string(TARVIK_GENERATED_PUBLIC_DIR) + std::string(key));
    if (key != "/app-config.js") {
      EXPECT_EQ(*body, build_made ? generated_file(key) : source_file("public" + std::string(key))) << key;
    }
    std::string changed(key);
    changed.back() = static_cast<char>(changed.back() ^ 1);
    EXPECT_FALSE(assets.contains(changed)) << changed;
  }
  EXPECT_TRUE(assets.contains("/index.html"));
  EXPECT_TRUE(assets.contains("/scripts/isolation.js"));
  EXPECT_TRUE(assets.contains("/scripts/odds-inject.js"));
  EXPECT_TRUE(assets.contains("/stats-panel.html"));
  EXPECT_TRUE(assets.contains("/prediction-details.html"));
  EXPECT_TRUE(assets.contains("/Fonts/exo-2-latin-wght-normal.woff2"));
  auto config_script = assets.lookup("/app-config.js");
  ASSERT_TRUE(config_script.has_value());
  std::string text(config_script->begin(), config_script->end());
  EXPECT_NE(text.find(std::string(config::built_in_service_base_url())), std::string::npos) << text;
  EXPECT_FALSE(assets.contains("/Index.html"));
  EXPECT_FALSE(assets.contains("index.html"));
}

TEST(EmbeddedAssets, ServesRequestsByThePathRules) {
  const auto& assets = context().assets;
  struct Case {
    const char* path;
    int status;
    const char* key;
    const char* type;
  } cases[] = {
      {"", 200, "/index.html", "text/html; charset=utf-8"},
      {"/", 200, "/index.html", "text/html; charset=utf-8"},
      {"/index", 200, "/index.html", "text/html; charset=utf-8"},
      {"/index.html/", 200, "/index.html", "text/html; charset=utf-8"},
      {"/index.html?lang=pt#top", 200, "/index.html", "text/html; charset=utf-8"},
      {"/Images/simple.png", 200, "/Images/simple.png", "image/png"},
      {"/Images/simple%2Epng", 200, "/Images/simple.png", "image/png"},
      {"/Images/Simple", 200, "/index.html", "text/html; charset=utf-8"},
      {"/no-such-page.html", 200, "/index.html", "text/html; charset=utf-8"},
      {"/images/simple.png", 404, "", "text/plain; charset=utf-8"},
      {"/Images/Flags/atlantis.png", 404, "", "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    auto response = config::serve_app_path(assets, c.path);
    EXPECT_EQ(response.status, c.status) << c.path;
    EXPECT_EQ(response.key, c.key) << c.path;
    EXPECT_EQ(response.content_type, c.type) << c.path;
  }
}

TEST(EmbeddedAssets, ContentTypesAndPercentDecoding) {
  EXPECT_EQ(config::content_type_for("/Sounds/event 1.mp3"), "audio/mpeg");
  EXPECT_EQ(config::content_type_for("/Fonts/Cairo-VariableFont_slnt,wght.ttf"), "font/ttf");
  EXPECT_EQ(config::content_type_for("/Images/Icons/msg_goal.svg"), "image/svg+xml");
  EXPECT_EQ(config::content_type_for("/scripts/isolation.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(config::percent_decode_utf8("event%201.mp3"), "event 1.mp3");
  EXPECT_EQ(config::percent_decode_utf8("Cairo-VariableFont_slnt%2Cwght.ttf"), "Cairo-VariableFont_slnt,wght.ttf");
  EXPECT_EQ(config::percent_decode_utf8("a%ZZb%"), "a%ZZb%");
  EXPECT_EQ(config::percent_decode_utf8("%C3%A9"), "\xC3\xA9");
  EXPECT_EQ(config::percent_decode_utf8("%FF"), "\xEF\xBF\xBD");
}

TEST(PermissionSet, GrantsNinetyFourOperationsToAppPagesOnly) {
  const auto& permissions = context().permissions;
  EXPECT_EQ(permissions.granted_count(), 94u);
  struct Case {
    const char* name;
    const char* label;
    bool app_origin;
    bool allowed;
  } cases[] = {
      {"plugin:window|minimize", "main", true, true},
      {"plugin:window|minimize", "game-12", true, true},
      {"plugin:window|minimize", "game-12", false, false},
      {"plugin:window|start_dragging", "odds-3", true, true},
      {"plugin:webview|set_webview_zoom", "main", true, true},
      {"plugin:event|listen", "live-stats", true, true},
      {"plugin:event|listen", "momentum-0", false, false},
      {"plugin:window|set_position", "main", true, false},
      {"plugin:window|show", "main", true, false},
      {"plugin:window|set_always_on_top", "main", true, false},
      {"plugin:updater|check", "main", true, false},
      {"window|minimize", "main", true, false},
      {"dbg_log", "main", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(permissions.allows(c.name, c.label, c.app_origin), c.allowed) << c.name << " from " << c.label;
  EXPECT_EQ(config::acl_refusal("plugin:window|show"), "Command plugin:window|show not allowed by ACL");
}

TEST(PermissionSet, GlobPatterns) {
  EXPECT_TRUE(config::glob_matches("*", "game-5"));
  EXPECT_TRUE(config::glob_matches("stats-*", "stats-widget"));
  EXPECT_TRUE(config::glob_matches("a*b*c", "aXXbYYc"));
  EXPECT_FALSE(config::glob_matches("a*b*c", "aXXbYY"));
  EXPECT_FALSE(config::glob_matches("main", "Main"));
}

class BuiltinTest : public testing::CoreFixture {};

TEST_F(BuiltinTest, OutsidePagesGetNoBuiltInOperation) {
  auto game = platform.add_window("game-7", "https://bookmaker.example/live/7");
  auto refused = call("plugin:window|minimize", Json::object(), "game-7", "https://bookmaker.example/live/7",
                      platform::BridgeCall::Kind::Builtin);
  EXPECT_EQ(refused.error(), "Command plugin:window|minimize not allowed by ACL");
  EXPECT_FALSE(game->minimized);
}

TEST_F(BuiltinTest, AppPagesDriveTheirOwnWindow) {
  auto main = platform.add_window("main", "tarvik://app/main.html");
  auto builtin = [&](const char* name, Json args = Json::object()) {
    return call(name, std::move(args), "main", "tarvik://app/main.html", platform::BridgeCall::Kind::Builtin);
  };
  EXPECT_TRUE(builtin("plugin:window|minimize").ok());
  EXPECT_TRUE(main->minimized);
  EXPECT_TRUE(builtin("plugin:window|toggle_maximize").ok());
  EXPECT_TRUE(main->maximized);
  EXPECT_TRUE(builtin("plugin:webview|set_webview_zoom", {{"zoom", 1.25}}).ok());
  EXPECT_EQ(main->zoom, 1.25);
  EXPECT_EQ(builtin("plugin:window|set_position").error(), "Command plugin:window|set_position not allowed by ACL");
  EXPECT_EQ(builtin("plugin:menu|popup").error(), "Command popup not found");
  EXPECT_EQ(*builtin("plugin:app|version"), Json("2.2.16"));
}

TEST_F(BuiltinTest, EventsReachAppPagesOnly) {
  auto main = platform.add_window("main", "tarvik://app/main.html");
  auto stats = platform.add_window("live-stats", "tarvik://app/stats-panel.html");
  auto game = platform.add_window("game-1", "https://bookmaker.example/live/1");
  auto emitted = call("plugin:event|emit", {{"event", "overlay-settings-changed"}, {"payload", nullptr}}, "main",
                      "tarvik://app/main.html", platform::BridgeCall::Kind::Builtin);
  ASSERT_TRUE(emitted.ok());
  platform.run_posted();
  EXPECT_EQ(main->events.size(), 1u);
  EXPECT_EQ(stats->events.size(), 1u);
  EXPECT_TRUE(game->events.empty());

  ASSERT_TRUE(call("plugin:event|emit_to",
                   {{"target", "live-stats"}, {"event", "live-stats-data"}, {"payload", {{"a", 1}}}}, "main",
                   "tarvik://app/main.html", platform::BridgeCall::Kind::Builtin)
                  .ok());
  platform.run_posted();
  EXPECT_EQ(main->events.size(), 1u);
  ASSERT_EQ(stats->events.size(), 2u);
  EXPECT_EQ(stats->events[1].second, (Json{{"a", 1}}));
}

// A page gets only the events it listens to, whichever way the event is sent. Each window plays a
// real page (it takes only the names it listened to), listens and unlistens through the builtins,
// then hears "score" and "odds" broadcast, as text and addressed to it.
TEST_F(BuiltinTest, EventsReachOnlyPagesThatListen) {
  struct Case {
    const char* what;
    const char* url;
    std::vector<const char*> listen;
    std::vector<const char*> unlisten;
    bool navigate;  // the window goes to another page after listening
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"listens to score", "tarvik://app/overlay.html", {"score"}, {}, false, {"score", "score", "score"}},
      {"listens to both",
       "tarvik://app/overlay.html",
       {"score", "odds"},
       {},
       false,
       {"score", "score", "score", "odds", "odds", "odds"}},
      {"listens to nothing", "tarvik://app/main.html", {}, {}, false, {}},
      {"unlistened", "tarvik://app/overlay.html", {"score", "odds"}, {"score"}, false, {"odds", "odds", "odds"}},
      {"navigated away", "tarvik://app/overlay.html", {"score"}, {}, true, {}},
      {"outside page", "https://bookmaker.example/live/1", {"score"}, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto window = platform.add_window("page", c.url);
    window->listens_to_all = false;
    const bool app_page = std::string(c.url).rfind("tarvik://app/", 0) == 0;
    auto builtin = [&](const char* name, const char* event) {
      auto answer = call(name, {{"event", event}}, "page", c.url, platform::BridgeCall::Kind::Builtin);
      EXPECT_EQ(answer.ok(), app_page);
      // An outside page is refused the builtin; it is made to listen anyway, to show that the
      // app-origin rule still holds for a page that listens.
      if (!app_page) window->listen_to(event);
    };
    for (auto event : c.listen) builtin("plugin:event|listen", event);
    for (auto event : c.unlisten) builtin("plugin:event|unlisten", event);
    if (c.navigate) {
      ASSERT_TRUE(window->navigate("tarvik://app/other.html").ok());
    }
    for (const char* event : {"score", "odds"}) {
      emit_event(app, event, Json{{"n", 1}});
      emit_event_text(app, event, std::make_shared<const JsonText>(Json{{"n", 2}}));
      emit_event(app, event, Json{{"n", 3}}, std::string("page"));
    }
    platform.run_posted();
    std::vector<std::string> got;
    for (const auto& [event, payload] : window->events) got.push_back(event);
    EXPECT_EQ(got, c.expected);
    platform.destroy_window(*window);
  }
}

}  // namespace
}  // namespace tarvik
