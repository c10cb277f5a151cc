// What the program hands the real platform: the embedded pages with their policy, the default
// icon, the page API and the start-up window, all from the application context.
#include <gtest/gtest.h>

#include <string>

#include "configuration/assets.hpp"
#include "configuration/icon_pixels.hpp"
#include "core/front_end.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

TEST(FrontEnd, ServesTheEmbeddedPagesAsTheContextDoes) {
  const auto& context = testing::test_context();
  const platform::FrontEnd front_end = front_end_of(context);
  // Asserted, not just expected, because the loop below calls it.
  ASSERT_TRUE(front_end.serve_app_path);
  struct Case {
    const char* path;
    int status;
    const char* type_starts;
  };
  // The query and fragment of "/main?tab=live#top" do not stop the page from being found, and "/"
  // also gives a page.
  const Case cases[] = {
      {"/index.html", 200, "text/html"},        {"/main?tab=live#top", 200, "text/html"}, {"/", 200, "text/html"},
      {"/Images/simple.png", 200, "image/png"}, {"/Images/none-such.png", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const platform::AppResponse served = front_end.serve_app_path(c.path);
    // Each path is asked for twice, through the front end and straight from the assets. The
    // constants in the table catch a mistake that both routes would share.
    const config::AssetResponse expected = config::serve_app_path(context.assets, c.path);
    EXPECT_EQ(served.status, c.status);
    // Tests for a prefix, so parameters after "text/html" are allowed. The empty prefix of the 404
    // row matches any type; there the comparison with `expected` does the checking.
    EXPECT_EQ(served.content_type.rfind(c.type_starts, 0), 0u) << served.content_type;
    EXPECT_EQ(served.status, expected.status);
    EXPECT_EQ(served.content_type, expected.content_type);
    EXPECT_EQ(served.body, expected.body);
    if (c.status == 200) {
      EXPECT_FALSE(served.body.empty());
    }
  }
  // With 'none' for all three, an app page can embed no frames, nested contexts or plugin objects.
  EXPECT_EQ(front_end.app_page_policy, "frame-src 'none'; child-src 'none'; object-src 'none'");
}

TEST(FrontEnd, CarriesTheDefaultIconThePageApiAndTheDeclaredSignInWindow) {
  const auto& context = testing::test_context();
  const platform::FrontEnd front_end = front_end_of(context);
  EXPECT_EQ(front_end.default_icon.width, 16u);
  EXPECT_EQ(front_end.default_icon.height, 16u);
  EXPECT_EQ(front_end.default_icon.rgba, config::default_icon_rgba());
  EXPECT_FALSE(front_end.page_api_script.empty());
  EXPECT_EQ(front_end.page_api_script, context.page_api_script);

  // Has to stop the test on failure, since element 0 is read next.
  ASSERT_EQ(front_end.startup_windows.size(), 1u);
  const platform::WindowOptions& login = front_end.startup_windows[0];
  EXPECT_EQ(login.label, "login");
  EXPECT_EQ(login.url, "tarvik://app/index.html");
  EXPECT_EQ(login.width, 524);
  EXPECT_EQ(login.height, 600);
  EXPECT_FALSE(login.resizable);
  // The window is declared hidden, so creating it does not put it on screen by itself.
  EXPECT_FALSE(login.visible);
  EXPECT_FALSE(login.decorations);
  EXPECT_TRUE(login.transparent);
  EXPECT_FALSE(login.drop_navigation);
  EXPECT_EQ(login.identity, platform::Identity::Main);
}

}  // namespace
}  // namespace tarvik
