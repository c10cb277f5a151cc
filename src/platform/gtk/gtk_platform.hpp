#pragma once
// The real platform: GTK 3 windows holding WebKitGTK webviews. The main thread runs the GTK main
// loop and is the event-loop thread; other threads reach it only through `post`.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gtk/user_scripts.hpp"
#include "platform/platform.hpp"

namespace tarvik::platform::gtk {

class GtkWindowImpl;

class GtkPlatform final : public Platform {
 public:
  GtkPlatform(FrontEnd front_end, int* argc, char*** argv);
  ~GtkPlatform() override;

  void set_handlers(Handlers handlers) override { handlers_ = std::move(handlers); }
  WindowPtr find_window(const std::string& label) override;
  std::vector<WindowPtr> windows() override;
  Result<WindowPtr> create_window(const WindowOptions& options) override;
  Result<std::vector<Monitor>> monitors() override;
  Result<PointF> cursor_position() override;
  Result<std::optional<Monitor>> monitor_from_point(double x, double y) override;
  void post(std::function<void()> closure) override;
  bool is_event_loop_thread() const override { return std::this_thread::get_id() == loop_thread_; }
  void request_exit(int code) override;
  Status open_uri(const std::string& uri) override;
  void set_game_proxy(std::optional<ProxySettings> proxy) override;
  const std::optional<ProxySettings>& game_proxy() const { return game_proxy_; }
  Result<std::filesystem::path> resource_dir() override;
  Result<std::filesystem::path> executable_path() override;

  // Creates the start-up windows, runs the ready handler once the loop runs, and runs the loop
  // until an exit is requested. Answers the exit code, or -1 when the loop could not start
  // (start_error() then says why, when it was the display).
  int run();
  // Why GTK could not start: no X11 display could be opened. None once GTK runs.
  const std::optional<std::string>& start_error() const { return start_error_; }

  // Used by the windows.
  const Handlers& handlers() const { return handlers_; }
  void forget_window(const std::string& label);
  WebKitWebContext* web_context(WebContextKind kind);
  const FrontEnd& front_end() const { return front_end_; }
  UserScripts& user_scripts() { return user_scripts_; }
  // The window icon made of these pixels (`width` x `height`, RGBA rows), made once per distinct
  // image and kept for the life of the program: every window showing it holds the same pixbuf
  // instead of a copy (a game window's icon is 256 KB). Borrowed; the platform owns it.
  GdkPixbuf* icon_pixbuf(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
  // Puts the window into a group that shares a web process, by its `windows_per_web_process`:
  // answers the webview of a member whose process the window's webview joins, or null when the
  // window starts a group (or stays alone) with a web process of its own.
  WebKitWebView* join_web_process_group(const std::string& label, const WindowOptions& options);
  // Takes the window out of its group: it closed, or its web process ended.
  void leave_web_process_group(const std::string& label);
  // The members of the window's group, or the window alone when it is in none.
  std::vector<std::string> web_process_group_of(const std::string& label) const;

 private:
  void load_web_process_report(WebKitWebContext* ctx);
  const FrontEnd front_end_;
  Handlers handlers_;
  std::map<std::string, std::shared_ptr<GtkWindowImpl>> windows_;
  std::map<WebContextKind, WebKitWebContext*> contexts_;
  bool web_process_report_missing_told_ = false;
  UserScripts user_scripts_;
  std::vector<GdkPixbuf*> icons_;
  std::optional<ProxySettings> game_proxy_;
  // Windows whose webviews share one web process, the first the one that started it.
  struct WebProcessGroup {
    WebContextKind context;
    size_t capacity;
    std::vector<std::string> members;
  };
  std::list<WebProcessGroup> web_process_groups_;
  std::thread::id loop_thread_;
  int exit_code_ = 0;
  bool loop_running_ = false;
  bool exit_requested_ = false;
  std::optional<std::string> start_error_;
};

// Game windows share one browser-data folder; proxied ones keep theirs apart (a web context's
// proxy is set per data manager).
// Paths of the program's per-user folders, created with mode 0700 on first use.
std::filesystem::path app_data_dir();
std::filesystem::path game_webdata_dir();

}  // namespace tarvik::platform::gtk
