#pragma once
// The narrow platform interface the core codes against: windows with webviews, monitors, the
// cursor, the event loop, links, paths. Two backends implement it: `gtk` (real windows) and
// `fake` (a recording double for tests). Every Window and Platform call except `post`,
// `is_event_loop_thread` and the path queries must be made on the event-loop thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_text.hpp"
#include "base/result.hpp"

namespace tarvik::platform {

using Json = nlohmann::json;

struct Position {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Position&) const = default;
};

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

struct PointF {
  double x = 0;
  double y = 0;
};

// A monitor's whole area in physical pixels of the virtual desktop.
struct Monitor {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  double scale = 1.0;
  bool operator==(const Monitor&) const = default;
};

// The two taskbar families: the sign-in and main windows, and the game and odds windows.
enum class Identity { Main, Overlay };

// Where the bridge lives in a window: app pages get it in the page's own script world; outside
// pages get it only in the program's private world, top frame only, unseen by the page.
enum class BridgeWorld { AppPage, Private };

// Which web context (data folder and proxy) a window's webview uses.
enum class WebContextKind { App, GameDirect, GameProxied };

// The local proxy that game windows with a proxy go through, and the per-run credential with
// which their webviews answer its authentication request.
struct ProxySettings {
  std::string url;  // "http://127.0.0.1:8888"
  std::string host;
  uint16_t port = 0;
  std::string username;
  std::string password;
};

// The longest message the inner-frames script world may post to its window.
inline constexpr std::size_t kFramesMessageBytes = 4 * 1024 * 1024;

struct UserScript {
  std::string source;
  bool all_frames = false;
  // Private-world scripts that run in inner frames go to a world without the bridge.
  bool frames_world = false;
  // Runs in the page's own script world of the top frame instead of the private world, and only
  // while the page is at the app origin: how the program hands its own pages their start-up globals.
  bool page_world = false;
  // The same text for many windows (a resource script, with whatever differs per window in a script
  // of its own before it): the platform keeps one copy for all of them, for the life of the program.
  bool shared = false;
};

// One load of a page in a window's webview. `Started` is reported once the new document is
// committed, so that a script evaluated then reaches the new page; `Finished` when it has loaded
// (also after it failed); `Failed` when it failed, before or after it committed. A load that
// another navigation replaced is not reported as failed.
struct PageLoad {
  enum class Kind { Started, Finished, Failed };
  Kind kind = Kind::Started;
  // Started, Finished: the address of the page that committed, also when another navigation has
  // been asked for meanwhile and waits to start; Failed: the address that failed.
  std::string url;
  // Failed: what went wrong, in words, and whether the failure is a lasting one that a new try would
  // meet again (a policy refused the load, the address has a scheme or file no one serves). A host
  // not reached, a connection that broke, a proxy that refused or a web process that went away may
  // not fail again.
  std::string error;
  bool lasting = false;
};

// One entry of a window's menu bar; a click reports the entry's id.
struct MenuEntry {
  std::string id;
  std::string text;
};

class Window;

struct WindowOptions {
  std::string label;
  std::string url;
  std::string title;
  double width = 800;  // logical inner size
  double height = 600;
  std::optional<Position> position;  // physical outer position
  double min_width = 0;              // logical; 0: no minimum
  double min_height = 0;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool visible = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  Identity identity = Identity::Main;
  BridgeWorld bridge = BridgeWorld::AppPage;
  WebContextKind context = WebContextKind::App;
  std::optional<std::string> user_agent;
  std::vector<UserScript> scripts;
  // A style sheet of the top frame at the user level, from document start: the engine places its
  // `!important` declarations above every declaration of the page, the page's `!important` rules
  // and inline styles included. Empty: none.
  std::string user_style_sheet;
  // False: the page cannot make any of its elements fullscreen (its requests are refused), and the
  // window never goes fullscreen at a page's request.
  bool page_fullscreen = true;
  // False: the page cannot start a view transition (its document offers no such call). In a webview
  // drawn without GPU compositing the engine may leave the whole page undrawn once one has started.
  bool view_transitions = true;
  double zoom = 1.0;
  // Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl+wheel change the webview's zoom (a wheel step the page
  // itself handles, by preventing its default, is left to the page); `Handlers::on_zoom_changed`
  // reports each change.
  bool zoom_keys = false;
  // False: a file or link dragged in from another program is refused, so that a drop can never
  // navigate the webview away from its page (drags within the page still work).
  bool drop_navigation = true;
  // False: the engine shows no menu of its own for the page: no context menu on a right-click (whose
  // entries would take the window back, forward or elsewhere) and no popup list of the page's
  // `<select>` elements (closed at once). The page's own scripts still see the right-click.
  bool engine_menus = true;
  // Asked, on the event-loop thread, whether the window's top frame may show the page at `url`, once
  // its server has answered (its address after every redirect) and before anything of it is shown.
  // A page refused is not shown: the top frame keeps the page it shows. Inner frames' pages are never
  // asked about, and neither are pages that no server answers (of the about: scheme): the engine does
  // not tell whose navigation such a page is until it is shown, and `on_page_load` reports the top
  // frame's as it shows them. Unset: every page is shown.
  std::function<bool(Window&, const std::string& url)> accept_page;
  // A menu bar above the webview; clicks reach `on_menu` on the event-loop thread.
  std::vector<MenuEntry> menu;
  std::function<void(Window&, const std::string& entry_id)> on_menu;
  // Every page load of the webview's top frame (inner frames' loads are not reported), on the
  // event-loop thread.
  std::function<void(Window&, const PageLoad&)> on_page_load;
  // Texts that scripts in the window's inner-frames script world post to it, on the event-loop
  // thread (set: the window takes such messages). That world is private: the page's own scripts
  // can neither see nor call its message handler, and posting makes no network request. The
  // handler is not told which frame posted. A text longer than kFramesMessageBytes is dropped.
  std::function<void(Window&, const std::string& message)> on_frames_message;
  // False: a page navigated away from is not kept in memory for going back to it (the
  // back-forward page cache), for windows that never go back.
  bool page_cache = true;
  // False: the page is drawn in software rather than through the GPU compositor, so that its web
  // process holds no graphics context and no layer buffers of its own (tens of MiB per process
  // where the desktop's GL runs in software). WebGL is then unavailable to the page. True lets the
  // page use the GPU compositor where the screen composites windows; on a screen without a
  // compositor every window draws in software, which alone draws again what another window uncovers.
  bool gpu_compositing = true;
  // Up to this many windows of one web context share a web process (1: a web process of its own).
  // Windows that share one pay the engine's per-process memory once; a crash of that process ends
  // the pages of all of them, and each of those windows then loads its page again.
  int windows_per_web_process = 1;
};

// How long each of some threads has waited for a CPU so far, by thread id: the time the machine, not
// what the thread runs, held it. A thread that was listed but whose wait could not be read (it ended
// as it was read) is there with none.
using ThreadWaits = std::map<int, std::optional<std::chrono::nanoseconds>>;

// What a web process's main thread, which runs its pages' tasks, has done so far, and which process
// that is.
struct WebProcessRun {
  int process = 0;
  // The CPU time the main thread has had.
  std::chrono::nanoseconds main_thread_ran{0};
  // The waits for a CPU of the threads that a question to the process and its answer pass through:
  // every thread of the web process and of the program. None when they cannot be read.
  std::optional<ThreadWaits> threads_waited;
  // Whether the main thread is, as it is read, held by something other than its pages: stopped (by a
  // signal or a debugger), or waiting for the disk.
  bool stopped_or_in_disk_wait = false;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;

  // The webview's current page URL, or the platform's error text when it has none.
  virtual Result<std::string> url() const = 0;
  virtual Result<Position> outer_position() const = 0;  // physical pixels
  virtual Result<Size> outer_size() const = 0;          // physical pixels
  virtual Result<Size> inner_size() const = 0;          // physical pixels
  // The physical pixels (total width, total height) that the window manager's frame adds around
  // the client area; {0,0} when there is none or it is not known yet.
  virtual Size frame_extents() const = 0;
  virtual double scale_factor() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;

  virtual Status set_outer_position(Position physical) = 0;
  virtual Status set_inner_size(double logical_width, double logical_height) = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status focus() = 0;
  virtual Status minimize() = 0;
  virtual Status toggle_maximize() = 0;
  virtual Status start_drag() = 0;
  virtual Status set_always_on_top(bool on_top) = 0;
  virtual Status set_zoom(double zoom) = 0;
  virtual Status set_title(const std::string& title) = 0;
  // Raises the window's close request, as a user's close would; the close policy decides.
  virtual Status close() = 0;
  // Destroys the window at once, without a close request: the close policy does not run.
  virtual Status destroy() = 0;
  virtual Status navigate(const std::string& url) = 0;
  // Runs a script in the window's bridge world of its top frame.
  virtual Status evaluate_script(const std::string& source) = 0;
  // Runs a script in the program's private world of the top frame, whatever the bridge world: the
  // page's own scripts do not see what it defines.
  virtual Status evaluate_private_script(const std::string& source) = 0;
  // Sets the text of one of the window's user-level style sheets that its page's scripts write as
  // they go: the sheet in place `slot` (0 first). They rank after the window's own user style sheet
  // (WindowOptions), in the order of their places, and apply to the page already shown. An empty text
  // leaves that place without a sheet.
  virtual Status set_user_style_sheet(std::size_t slot, const std::string& text) = 0;
  // Hands an event to the page's listeners.
  virtual Status deliver_event(const std::string& event, const Json& payload) = 0;
  // The same with a payload already written out, for one that goes to several windows or is kept
  // as text as well: it is written once rather than once per window.
  virtual Status deliver_event_text(const std::string& event, const JsonText& payload) {
    return deliver_event(event, payload.parse());
  }
  // Asks the window's web process to answer: `answered` runs on the event-loop thread once the
  // process has taken the question, which it does between the tasks of its pages (a page that
  // never ends its task, or its chain of microtasks, keeps the question waiting), or once the
  // question can no longer be answered because the page or its process ended.
  virtual void ask_web_process(std::function<void()> answered) = 0;
  // The labels of the windows whose pages share this window's web process, this one's included.
  virtual std::vector<std::string> web_process_peers() const = 0;
  // What the main thread of the window's web process, which runs its pages' tasks, has done so far;
  // none while that is not known (the process starting, ended, or not telling which it is). A process
  // that loops spends CPU time at whatever rate the machine grants; one that waits spends none.
  virtual std::optional<WebProcessRun> web_process_run() const = 0;
  // Whether the window is loading a page: from the moment the load is asked for (also while a new
  // web process starts for it, as after a crash) until the page has loaded or the load failed.
  virtual bool loading_page() const = 0;
  // Ends the window's web process at once, and with it the pages of every window that shares it.
  // Each of those windows then loads its page again in a web process of its own, as after a crash;
  // this one does so only with `load_again` (without, it shows no page until it navigates).
  virtual Status end_web_process(bool load_again) = 0;
  // Shows `text` in the window in place of its page, with a button labelled `close_label` that
  // raises the window's close request: for a window whose page was taken away.
  virtual Status show_notice(const std::string& text, const std::string& close_label) = 0;
  // Sets the window's icons from RGBA pixels (8 bits per channel, rows from the top).
  virtual Status set_icon_rgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) = 0;
  // Sets the window's icons from an icon file (every picture in it).
  virtual Status set_icon_file(const std::filesystem::path& file) = 0;

  // The event names the window's current page listens to, so that an event is handed only to the
  // pages that have a listener for it. The record belongs to the page: the platform clears it when
  // the webview commits another page. Read and written on the event-loop thread only.
  virtual bool listens_to(std::string_view event) const { return listened_events_.count(event) > 0; }
  void listen_to(const std::string& event) { listened_events_.insert(event); }
  void stop_listening_to(std::string_view event) {
    if (auto it = listened_events_.find(event); it != listened_events_.end()) listened_events_.erase(it);
  }

 protected:
  void forget_listened_events() { listened_events_.clear(); }

 private:
  std::set<std::string, std::less<>> listened_events_;
};

using WindowPtr = std::shared_ptr<Window>;

// The caller of a command: its window's label and its page URL as they were when the call arrived.
struct Caller {
  std::string label;
  Result<std::string> url = make_error("no page");
};

// A call from a page through the bridge: a program command or a built-in operation.
struct BridgeCall {
  enum class Kind { Command, Builtin };
  Kind kind = Kind::Command;
  std::string name;
  Json args = Json::object();
  bool raw_bytes = false;
  Caller caller;
  // Answers the page exactly once, from any thread.
  std::function<void(Result<Json>)> respond;
};

class CloseRequest {
 public:
  void prevent() { prevented_ = true; }
  bool prevented() const { return prevented_; }

 private:
  bool prevented_ = false;
};

struct Handlers {
  std::function<void(BridgeCall)> on_call;
  std::function<void(Window&, CloseRequest&)> on_close_requested;
  std::function<void()> on_ready;
  // The zoom of a window with `zoom_keys` changed by a key or a Ctrl+wheel step.
  std::function<void(Window&, double zoom)> on_zoom_changed;
};

// An answer to a request under the app origin.
struct AppResponse {
  int status = 200;
  std::string content_type;  // with its parameters ("text/html; charset=utf-8")
  std::vector<uint8_t> body;
};

// A picture as RGBA rows from the top.
struct IconPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// What the program hands a real platform: the pages it serves under the app origin and the policy
// sent with them, the icon of any window that sets none, the page API that every window's bridge
// script carries, and the windows to create when the event loop starts.
struct FrontEnd {
  // Answers the path (with query and fragment) of an app-origin request.
  std::function<AppResponse(std::string_view path_and_query)> serve_app_path;
  // Sent as the Content-Security-Policy of every app-origin response.
  std::string app_page_policy;
  IconPixels default_icon;
  std::string page_api_script;
  std::vector<WindowOptions> startup_windows;
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual void set_handlers(Handlers handlers) = 0;

  virtual WindowPtr find_window(const std::string& label) = 0;
  virtual std::vector<WindowPtr> windows() = 0;
  virtual Result<WindowPtr> create_window(const WindowOptions& options) = 0;

  virtual Result<std::vector<Monitor>> monitors() = 0;
  virtual Result<PointF> cursor_position() = 0;  // physical pixels
  virtual Result<std::optional<Monitor>> monitor_from_point(double x, double y) = 0;

  // Queues a closure for the event-loop thread; never waits. Safe from any thread.
  virtual void post(std::function<void()> closure) = 0;
  virtual bool is_event_loop_thread() const = 0;
  // Asks the event loop to end; the process then exits with `code`.
  virtual void request_exit(int code) = 0;

  // Sets (or clears) the proxy of the web context of proxied game windows. Windows created later
  // in that context use it; their webviews answer its authentication with the credential.
  virtual void set_game_proxy(std::optional<ProxySettings> proxy) = 0;

  // Opens an http(s) link in the user's browser, without a shell.
  virtual Status open_uri(const std::string& uri) = 0;

  virtual Result<std::filesystem::path> resource_dir() = 0;
  virtual Result<std::filesystem::path> executable_path() = 0;

  // The frame extents last seen on one of the program's decorated windows: a window manager frames
  // them alike, so it is the best guess for a window it has not framed yet. Event-loop thread only.
  std::optional<Size> remembered_frame() const { return remembered_frame_; }
  void remember_frame(Size frame) { remembered_frame_ = frame; }

 private:
  std::optional<Size> remembered_frame_;
};

}  // namespace tarvik::platform
