#pragma once
// The load of a game window's page. The window is built on "about:blank" and navigated to the game's
// page at once. Now and then that navigation is lost: it neither commits nor fails (a request that
// never gets its answer, a load the webview never starts while its address already shows the game's
// page), and the window would stay blank for good. The watch
// notes which of the window's loads committed or failed and, at checks after each navigation,
// navigates the window again while the game's page has not committed: early when the window still
// shows about:blank, and once a pending load has had a while to commit. A load that failed is
// tried again unless its failure is a lasting one. The window is navigated again at most
// kMostNavigationsAgain times; a window closed (or replaced by a new window of the same game) is
// never touched. Event-loop thread only.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.hpp"

namespace tarvik {

class GamePageLoad {
 public:
  // How soon a load that failed, not for good, is tried again.
  static constexpr std::chrono::milliseconds kAfterFailure{1000};
  // How many times at most the window is navigated again after its first navigation.
  static constexpr int kMostNavigationsAgain = 2;

  // Which check a scheduled one is.
  enum class Check {
    StillBlank,  // navigates again a window that still shows about:blank
    Committed,   // navigates again a window whose game page has not committed
    Failed,      // navigates again after a load that failed, not for good
  };

  // `label`: the window's; `url`: the game's page; `name`: the game in diagnostics ("game 1011");
  // `blank_check_after`: when the early check is made after the first navigation; `commit_within`:
  // how long a navigation may go without committing the page before it is taken as lost.
  GamePageLoad(std::string label, std::string url, std::string name, std::chrono::milliseconds blank_check_after,
               std::chrono::milliseconds commit_within);

  // Runs `check(platform, navigation, which)` later: set by the owner, on a timer.
  std::function<void(std::chrono::milliseconds delay, int navigation, Check which)> check_later;

  // The first navigation of the window `window` to the game's page, with the checks after it.
  Status start(const platform::WindowPtr& window);
  // A load event of the window's page (its top frame's). Once the game's page has committed, a page
  // of the about: scheme shown there (about:blank, as going back to the window's first page shows
  // it, or as the page navigates to it) is left at once for the page the window showed before,
  // loaded again: such a page has no card, and so no bar that moves and closes the window. The
  // engine shows such a page without asking whose it is (an inner frame's about:blank is asked
  // about just as the top frame's), so it is left once shown rather than refused.
  void observe(const platform::PageLoad& load);
  // A check scheduled after the navigation numbered `navigation` (1: the first); a check made after a
  // later navigation has come is spent and does nothing.
  void check(platform::Platform& platform, int navigation, Check which);

  // Whether the game page (not about:blank, not the webview's own page about a failure) has committed.
  bool committed() const { return committed_; }

  // Whether the window's top frame may show the page at `url`, which a server answered. Until the
  // game's page has committed every page may (the program's own navigations and the redirects on
  // their way). After it, only a page of the game's site: of the game's address, or of the page
  // that the window's navigation came to. The bookmaker's own navigations stay there (the page
  // again, the same game in another language); a page of another site, or one of no site at all,
  // would leave the window without its card, and so without the bar that moves and closes the
  // window. A refusal has one diagnostic line per page shown.
  bool accepts(const std::string& url);

 private:
  // Leaves a page of the about: scheme that the top frame shows for the page it showed before.
  void leave_about_page();
  // Navigates the window once more, unless its navigations are spent or it is gone; answers whether
  // it did.
  bool navigate_again(platform::Platform& platform, const std::string& why);
  // The window, when it is still the one the page loads in.
  platform::WindowPtr window(platform::Platform& platform) const;

  std::string label_;
  std::string url_;
  std::string name_;
  std::chrono::milliseconds blank_check_after_;
  std::chrono::milliseconds commit_within_;
  std::weak_ptr<platform::Window> window_;
  int navigation_ = 0;
  // The navigation whose load failed last (0: none).
  int failed_navigation_ = 0;
  bool committed_ = false;
  // The sites the window's top frame may show once the game's page has committed: the game
  // address's, and the one of the page its navigation came to.
  std::optional<std::string> game_site_;
  std::optional<std::string> committed_site_;
  // The address of the last page other than an about: one that the top frame showed.
  std::string shown_url_;
  // Whether a page refused since the window's last page was shown has had its line.
  bool refusal_told_ = false;
  // Nothing more is tried: the page failed in a way a new try does not mend, or the navigations are spent.
  bool settled_ = false;
};

}  // namespace tarvik
