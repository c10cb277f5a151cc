#pragma once
// A recording double of the platform for tests: windows with settable geometry and URL, monitors
// and a cursor, posted closures run on demand, and a record of everything the core asked for.
#include <deque>
#include <mutex>
#include <thread>
#include <map>
#include <memory>
#include <set>

#include "platform/platform.hpp"

namespace tarvik::platform::fake {

class FakePlatform;

// A web process `process` as it first reports itself: its main thread (whose thread id is the
// process's) has run nothing and waited for nothing yet, and is its only thread.
WebProcessRun started_web_process(int process);

class FakeWindow final : public Window {
 public:
  FakeWindow(FakePlatform& platform, WindowOptions options);

  const std::string& label() const override { return options.label; }
  Result<std::string> url() const override;
  Result<Position> outer_position() const override;
  Result<Size> outer_size() const override;
  Result<Size> inner_size() const override;
  Size frame_extents() const override { return frame; }
  double scale_factor() const override { return scale; }
  bool is_visible() const override { return visible; }
  bool is_minimized() const override { return minimized; }
  bool is_maximized() const override { return maximized; }
  Status set_outer_position(Position physical) override;
  Status set_inner_size(double logical_width, double logical_height) override;
  Status show() override;
  Status hide() override;
  Status focus() override;
  Status minimize() override;
  Status toggle_maximize() override;
  Status start_drag() override;
  Status set_always_on_top(bool on_top) override;
  Status set_zoom(double zoom) override;
  Status set_title(const std::string& title) override;
  Status close() override;
  Status destroy() override;
  Status navigate(const std::string& url) override;
  Status evaluate_script(const std::string& source) override;
  Status evaluate_private_script(const std::string& source) override;
  Status set_user_style_sheet(std::size_t slot, const std::string& text) override;
  Status deliver_event(const std::string& event, const Json& payload) override;
  Status set_icon_rgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) override;
  Status set_icon_file(const std::filesystem::path& file) override;
  void ask_web_process(std::function<void()> answered) override;
  std::vector<std::string> web_process_peers() const override;
  bool loading_page() const override { return loading; }
  Status end_web_process(bool load_again) override;
  std::optional<WebProcessRun> web_process_run() const override { return process_run; }
  Status show_notice(const std::string& text, const std::string& close_label) override;

  // Plays the web process taking every question asked so far; answers how many there were.
  int answer_web_process();
  // Plays the web process's main thread running `cpu` more, and waiting `waited_for_cpu` more for a
  // CPU, as seen from this window and from every window that shares the process.
  void run_web_process(std::chrono::nanoseconds cpu, std::chrono::nanoseconds waited_for_cpu = {});
  // Makes the same change to the web process's run (its threads starting or ending, say) as seen
  // from this window and from every window that shares the process.
  void change_web_process(const std::function<void(WebProcessRun&)>& change);

  // Plays the user's zoom keys: the webview's zoom becomes `zoom` and the handler hears of it
  // (only for a window built with zoom_keys).
  void press_zoom_keys(double zoom);
  // What the page-load handler and the menu handler would be told by a real webview and menu bar.
  void fire_page_load(platform::PageLoad::Kind kind, const std::string& url);
  // A load that failed: the window's URL goes back to the page it had committed, as a webview's
  // does when a load fails before it commits.
  void fire_page_load_failure(const std::string& url, const std::string& error, bool lasting);
  void click_menu(const std::string& entry_id);
  // A fake window has no page script to listen for events, so by default it takes every event, as
  // if its page listened to all of them (a test-side convenience). A test that looks at which
  // events a page gets sets `listens_to_all` false: the window then takes only the names listened
  // to through the event builtins, like a real page.
  bool listens_to(std::string_view event) const override { return listens_to_all || Window::listens_to(event); }
  bool listens_to_all = true;

  // State a test can set or inspect.
  WindowOptions options;
  std::optional<std::string> current_url;             // none: the URL cannot be read
  std::optional<Position> position = Position{0, 0};  // none: the read fails
  std::optional<Size> size;                           // none: the read fails (the client area)
  // What a window manager's frame adds: the outer size is the client area's plus this. As on X11,
  // a decorated window gets the platform's `window_frame` only once it is shown and the window
  // manager has mapped it (a posted closure, run by `run_posted`), and loses it when hidden.
  Size frame;
  double scale = 1.0;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool always_on_top = false;
  bool closed = false;
  double zoom = 1.0;
  int drag_starts = 0;
  int focus_count = 0;
  std::vector<std::string> scripts_run;
  std::vector<std::string> private_scripts_run;
  // The texts of the user-level style sheets set as the page went, by place.
  std::map<std::size_t, std::string> user_style_sheets;
  bool destroyed = false;
  std::vector<std::pair<std::string, Json>> events;
  std::optional<std::pair<uint32_t, uint32_t>> icon_rgba_size;
  std::optional<std::filesystem::path> icon_file;
  // The questions asked of the window's web process that it has not answered yet.
  std::vector<std::function<void()>> web_process_questions;
  // The labels of the other windows that share the window's web process.
  std::vector<std::string> web_process_sharers;
  // How often the window's web process was ended, and its page (or a sharer's) loaded again.
  int web_process_ends = 0;
  int page_reloads = 0;
  // Whether the window is loading a page: set when its page loads again after its web process
  // ended, as a real webview's is, until a test says the page has loaded.
  bool loading = false;
  // The window's web process as it reports itself: a window's process that ends reports nothing
  // until a test gives it a new one (as a real process starting tells which it is).
  std::optional<WebProcessRun> process_run = started_web_process(1);
  // What the window shows in place of its page (text and close label), once it does.
  std::optional<std::pair<std::string, std::string>> notice;
  std::vector<std::string> operations;  // every call in order, by name
  // Operations (by name: "show", "hide", "focus", "close") that answer an error as a window that has
  // gone away would, without any effect; they are still recorded in `operations`.
  std::set<std::string> failing;

 private:
  friend class FakePlatform;
  // The error of an operation listed in `failing`.
  Status gone_if_failing(const char* operation) const;
  // Asks the window manager to frame the shown window, on a later turn of the event loop.
  void map_later();
  FakePlatform& platform_;
  std::weak_ptr<FakeWindow> self_;
  // The page last committed: the one the window is built on, or the last load started.
  std::string committed_url_;
};

class FakePlatform final : public Platform {
 public:
  void set_handlers(Handlers handlers) override { handlers_ = std::move(handlers); }
  WindowPtr find_window(const std::string& label) override;
  std::vector<WindowPtr> windows() override;
  Result<WindowPtr> create_window(const WindowOptions& options) override;
  Result<std::vector<Monitor>> monitors() override;
  Result<PointF> cursor_position() override;
  Result<std::optional<Monitor>> monitor_from_point(double x, double y) override;
  void post(std::function<void()> closure) override;
  // The thread that made the platform plays the event loop; `run_posted` runs its queue.
  bool is_event_loop_thread() const override { return std::this_thread::get_id() == loop_thread_; }
  void request_exit(int code) override { exit_code = code; }
  Status open_uri(const std::string& uri) override;
  void set_game_proxy(std::optional<ProxySettings> proxy) override { game_proxy = std::move(proxy); }
  Result<std::filesystem::path> resource_dir() override;
  Result<std::filesystem::path> executable_path() override;

  // Adds a window directly, as if created, at the given page.
  std::shared_ptr<FakeWindow> add_window(const std::string& label, const std::string& url = "tarvik://app/index.html");
  std::shared_ptr<FakeWindow> fake_window(const std::string& label);
  // Runs posted closures (and those they post) until none is left; answers how many ran.
  int run_posted();
  // The platform's close path: asks the close policy, then removes the window unless prevented.
  void close_window(FakeWindow& window);
  // The platform's destroy path: removes the window without asking the close policy.
  void destroy_window(FakeWindow& window);
  const Handlers& handlers() const { return handlers_; }

  std::vector<Monitor> monitor_list{{0, 0, 1920, 1080, 1.0}};
  // What windows created from now on start with: their scale factor, and the frame that their
  // window manager adds to them once they are shown and mapped (decorated windows only).
  double window_scale = 1.0;
  Size window_frame;
  std::optional<std::string> monitors_error;
  std::optional<PointF> cursor = PointF{960, 540};
  std::optional<std::filesystem::path> resources;
  std::optional<std::filesystem::path> executable;
  std::optional<int> exit_code;
  std::optional<ProxySettings> game_proxy;
  std::vector<std::string> opened_uris;
  bool open_uri_fails = false;
  std::vector<std::string> closed_labels;  // in the order their windows went away

 private:
  // A window that went away no longer shares a web process with the others.
  void leave_web_process(const std::string& label);
  Handlers handlers_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  std::thread::id loop_thread_ = std::this_thread::get_id();
  std::mutex posted_mutex_;  // workers post while a test runs the queue
  std::deque<std::function<void()>> posted_;
};

}  // namespace tarvik::platform::fake
