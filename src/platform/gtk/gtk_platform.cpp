/*
 * Runs the program's GTK side: it starts GTK on X11, hands out one WebKit context per kind of
 * page, keeps the open windows by label and drives the main loop. The constructor prepares the
 * process and run() then opens the start-up windows and blocks until request_exit(). A window made
 * by create_window() calls back here while it starts, for its icon, for a webview whose process it
 * can share and otherwise for a web context; when destroyed it calls forget_window(). This state
 * carries no lock, so work from other threads has to arrive through post().
 */
#include "platform/gtk/gtk_platform.hpp"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/diagnostics.hpp"
#include "base/web_url.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/page_requests.hpp"

namespace tarvik::platform::gtk {
namespace {

// Takes the variable only when it holds an absolute path; unset, empty and relative values all
// fall back. With HOME=/home/u and XDG_CACHE_HOME=cache the answer for ".cache" is /home/u/.cache,
// and with no HOME at all it is /tmp/.cache.
std::filesystem::path env_dir(const char* variable, const char* fallback_below_home) {
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/tmp") / fallback_below_home;
}

// The script engine in this process only reads the pages' command messages: up to tens of
// kilobytes each, dozens a second with many game windows open, garbage once read. By default the
// engine lets 32 MB of them pile up before it collects; at 4 MB it collects every few seconds,
// which costs little since almost nothing in it stays alive. The engine takes its options only
// before its first use; the pages' own processes keep their defaults.
void limit_message_script_heap() {
  constexpr guint kCollectAfterBytes = 4 * 1024 * 1024;
  if (!jsc_options_set_uint("largeHeapSize", kCollectAfterBytes))
    diag::line("[startup] the script engine refused its heap size; messages are collected at its default");
}

// Missing parents are created too, but only the last directory gets mode 0700, which is set again
// on each call, also for a directory that already existed. The path is returned whether or not it
// could be created, so a failure shows up where the directory is used.
std::filesystem::path private_dir(std::filesystem::path dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  return dir;
}

// Serves the embedded front end under tarvik://app/.
void serve_app_scheme(WebKitURISchemeRequest* request, gpointer user_data) {
  // The pointer that web_context() passed at registration; the platform has to outlive the
  // requests of the App context.
  auto* platform = static_cast<GtkPlatform*>(user_data);
  // `rest`, `host` and `path` below are views into this string, so it must live until the path has
  // been served.
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  // The request path drops the host; read host and path from the full URI instead.
  std::string_view rest = std::string_view(uri).substr(std::string_view("tarvik://").size());
  size_t slash = rest.find_first_of("/?#");
  std::string_view host = rest.substr(0, slash == std::string_view::npos ? rest.size() : slash);
  // A port is no part of the comparison: "app:80" counts as "app".
  if (auto colon = host.find(':'); colon != std::string_view::npos) host = host.substr(0, colon);
  if (host != kAppHost) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string_view path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  auto response = platform->front_end().serve_app_path(path);

  // g_bytes_new copies the body, so the stream stays valid after `response` is gone, however late
  // the engine reads it.
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status),
                                        response.status == 200 ? "OK" : "Not Found");
  // The engine wants the bare type here: "text/html; charset=utf-8" becomes "text/html", and a
  // type without a semicolon is kept whole. The full value still goes out in the Content-Type
  // header.
  std::string mime = response.content_type.substr(0, response.content_type.find(';'));
  webkit_uri_scheme_response_set_content_type(answer, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kAppOriginUrl).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", platform->front_end().app_page_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) { refuse_download(download); }

WebKitWebsiteDataManager* manager_of(WebKitWebContext* ctx) { return webkit_web_context_get_website_data_manager(ctx); }

// Loopback hosts never go through the proxy: the program's own servers live there.
void apply_proxy(WebKitWebsiteDataManager* manager, const std::optional<ProxySettings>& proxy) {
  // No proxy means a direct connection, set explicitly: WebKit's default mode would follow the
  // desktop's proxy settings.
  if (!proxy) {
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
    return;
  }
  const char* ignored[] = {"localhost", "127.0.0.1", "::1", nullptr};
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy->url.c_str(), ignored);
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
}

}  // namespace

// Works before and after the proxied context exists: the value is kept for web_context() to apply
// at creation, and a context already made is switched in place. The windows' authentication
// handler compares a challenge with this same value, so it is stored even when there is no context
// to change.
void GtkPlatform::set_game_proxy(std::optional<ProxySettings> proxy) {
  game_proxy_ = std::move(proxy);
  if (auto it = contexts_.find(WebContextKind::GameProxied); it != contexts_.end())
    apply_proxy(manager_of(it->second), game_proxy_);
}

std::filesystem::path app_data_dir() {
  return private_dir(env_dir("XDG_DATA_HOME", ".local/share") / "tarvik-skelmar" / "webview");
}

std::filesystem::path game_webdata_dir() {
  return private_dir(env_dir("XDG_CACHE_HOME", ".cache") / "tarvik-skelmar" / "game-webdata");
}

// Must run on the thread that will later call run(), since that thread is recorded as the event
// loop's. The allowed backend has to be set before GTK opens the display.
GtkPlatform::GtkPlatform(FrontEnd front_end, int* argc, char*** argv) : front_end_(std::move(front_end)) {
  limit_message_script_heap();
  // Only the X11 backend can place windows, keep them on top and name their class; on a Wayland
  // desktop it runs through XWayland.
  gdk_set_allowed_backends("x11");
  // Unlike gtk_init, this returns on failure instead of ending the process; the reason is kept in
  // start_error_ and run() then answers -1.
  if (!gtk_init_check(argc, argv)) {
    const char* display = std::getenv("DISPLAY");
    start_error_ = std::string("cannot open a display: an X11 or XWayland display is needed (DISPLAY=") +
                   (display && *display ? display : "unset") + ")";
  } else if (GtkSettings* settings = gtk_settings_get_default()) {
    // Every page of the program is dark; the lists that the desktop draws for them (a drop-down's
    // open list) follow.
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }
  loop_thread_ = std::this_thread::get_id();
}

// Both containers own one reference per entry, taken when the object was made; callers of
// web_context() and icon_pixbuf() only borrow.
GtkPlatform::~GtkPlatform() {
  for (auto& [kind, ctx] : contexts_) g_object_unref(ctx);
  for (GdkPixbuf* icon : icons_) g_object_unref(icon);
}

// Expects `rgba` to hold exactly width * height * 4 bytes, which set_icon_rgba checks first. Width
// and height are compared as well as the bytes, because a 16x32 and a 32x16 image both take 2048
// bytes; the length check keeps memcmp inside both buffers.
GdkPixbuf* GtkPlatform::icon_pixbuf(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
  for (GdkPixbuf* icon : icons_) {
    // Reads without copying; gdk_pixbuf_get_pixels would make a private copy of pixels that came
    // from a GBytes.
    const guint8* pixels = gdk_pixbuf_read_pixels(icon);
    const gsize length = gdk_pixbuf_get_byte_length(icon);
    if (static_cast<uint32_t>(gdk_pixbuf_get_width(icon)) == width &&
        static_cast<uint32_t>(gdk_pixbuf_get_height(icon)) == height && length == rgba.size() &&
        std::memcmp(pixels, rgba.data(), length) == 0)
      return icon;
  }
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  // Four channels of 8 bits and rows without padding, so a 256-pixel row is 1024 bytes. The pixbuf
  // holds its own reference to the bytes, which are a copy of the caller's vector.
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                              static_cast<int>(height), static_cast<int>(width * 4));
  g_bytes_unref(bytes);
  icons_.push_back(icon);
  return icon;
}

// Makes the context of a kind on first request and returns the same one afterwards. A plain game
// context gets no proxy call and keeps WebKit's default; only the App context learns the program's
// own scheme, so game pages cannot load it.
WebKitWebContext* GtkPlatform::web_context(WebContextKind kind) {
  if (auto it = contexts_.find(kind); it != contexts_.end()) return it->second;
  std::filesystem::path data = kind == WebContextKind::App ? app_data_dir() : game_webdata_dir();
  // Taken before "proxied" is appended: both game kinds share game-webdata/cache, while the
  // proxied one keeps its site data in game-webdata/proxied.
  std::filesystem::path cache = data / "cache";
  if (kind == WebContextKind::GameProxied) data /= "proxied";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  // The data manager can only be given at construction. The context takes its own reference, so
  // the local one is dropped right after and manager_of() finds it again.
  auto* ctx = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager, nullptr));
  g_object_unref(manager);
  // Set before the context is handed out, so that no page of it loads without the proxy.
  if (kind == WebContextKind::GameProxied) apply_proxy(manager_of(ctx), game_proxy_);
  load_web_process_report(ctx);
  // No page writes a file: the program's own pages download nothing, and its update comes through
  // the updater's own verified transfer.
  g_signal_connect(ctx, "download-started", G_CALLBACK(on_download_started), nullptr);
  if (kind == WebContextKind::App) {
    webkit_web_context_register_uri_scheme(ctx, std::string(kAppScheme).c_str(), serve_app_scheme, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
    // Registered as secure, the pages count as a secure origin and are not treated as mixed
    // content; the CORS registration lets cross-origin requests to the scheme be judged by the
    // headers that serve_app_scheme sends.
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
  }
  contexts_[kind] = ctx;
  return ctx;
}

// The module that tells each webview which web process holds its page: without it no process's
// CPU time is known, and a page that stops answering is never taken for stuck.
void GtkPlatform::load_web_process_report(WebKitWebContext* ctx) {
  static constexpr char kModule[] = "tarvik-web-process-report.so";
  auto resources = resource_dir();
  std::error_code ec;
  // An unknown resource directory and an absent module end the same way, in the message below. The
  // directory must be set before the context starts its first web process, since extensions are
  // loaded at process start.
  if (resources && std::filesystem::is_regular_file(*resources / "web-process" / kModule, ec)) {
    webkit_web_context_set_web_extensions_directory(ctx, (*resources / "web-process").c_str());
    return;
  }
  // Each context comes through here, but the message is written once per run.
  if (web_process_report_missing_told_) return;
  web_process_report_missing_told_ = true;
  diag::line(std::string("[window] ") + kModule + " is missing from the resource directory: pages that stop " +
             "answering are not ended; install the program again");
}

WindowPtr GtkPlatform::find_window(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// A snapshot that shares ownership: the caller may close windows while walking it, though
// forget_window() changes the map meanwhile.
std::vector<WindowPtr> GtkPlatform::windows() {
  std::vector<WindowPtr> out;
  for (auto& [label, window] : windows_) out.push_back(window);
  return out;
}

void GtkPlatform::forget_window(const std::string& label) {
  // The group has to be left first: on_destroy passes the window's own label_ by reference, and
  // the erase may free the window and that string with it.
  leave_web_process_group(label);
  windows_.erase(label);
}

// With windows_per_web_process at 3, windows A, B, C and D of one context go like this: A starts a
// group and gets null, B and C get A's webview, and D finds the group full and starts another. The
// capacity is the one asked for by the window that started the group.
WebKitWebView* GtkPlatform::join_web_process_group(const std::string& label, const WindowOptions& options) {
  if (options.windows_per_web_process <= 1) return nullptr;
  for (auto& group : web_process_groups_) {
    if (group.context != options.context || group.members.size() >= group.capacity) continue;
    // The front is the oldest member still there: once A has left, B's webview is the one to join.
    // A group whose front has no webview yet is passed over.
    auto first = windows_.find(group.members.front());
    if (first == windows_.end() || !first->second->view()) continue;
    group.members.push_back(label);
    return first->second->view();
  }
  web_process_groups_.push_back({options.context, static_cast<size_t>(options.windows_per_web_process), {label}});
  return nullptr;
}

void GtkPlatform::leave_web_process_group(const std::string& label) {
  for (auto group = web_process_groups_.begin(); group != web_process_groups_.end(); ++group) {
    auto member = std::find(group->members.begin(), group->members.end(), label);
    if (member == group->members.end()) continue;
    group->members.erase(member);
    // The erase invalidates the iterator, which is harmless only because the function returns at
    // once; a label is in one group at most. A group that keeps members keeps its capacity, so the
    // freed place can be taken again.
    if (group->members.empty()) web_process_groups_.erase(group);
    return;
  }
}

// Returns a copy, which end_web_process relies on: it walks the list while taking those same
// labels out of their groups.
std::vector<std::string> GtkPlatform::web_process_group_of(const std::string& label) const {
  for (const auto& group : web_process_groups_)
    if (std::find(group.members.begin(), group.members.end(), label) != group.members.end()) return group.members;
  return {label};
}

Result<WindowPtr> GtkPlatform::create_window(const WindowOptions& options) {
  // Assigning over an existing label would drop the platform's reference to a window still open.
  if (windows_.count(options.label)) return make_error("a window with label '" + options.label + "' already exists");
  // A shared_ptr has to own the window before start(), because its signal handlers call
  // shared_from_this(). It is also in the map by then, so it can be found while its webview is
  // still being built.
  auto window = std::make_shared<GtkWindowImpl>(*this, options);
  windows_[options.label] = window;
  window->start(options);
  return WindowPtr(window);
}

// GDK reports logical units, while callers get physical pixels: a 1920x1080 monitor at x = 1920
// with scale 2 comes out as 3840x2160 at x = 3840.
Result<std::vector<Monitor>> GtkPlatform::monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return make_error("no display");
  std::vector<Monitor> out;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle r;
    gdk_monitor_get_geometry(monitor, &r);
    int scale = gdk_monitor_get_scale_factor(monitor);
    out.push_back(Monitor{r.x * scale, r.y * scale, static_cast<uint32_t>(r.width * scale),
                          static_cast<uint32_t>(r.height * scale), static_cast<double>(scale)});
  }
  return out;
}

// Scales by the monitor under the pointer, as monitors() does, so that the result can be passed to
// monitor_from_point(): (100, 50) at scale 2 gives (200, 100).
Result<PointF> GtkPlatform::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return make_error("no pointer device");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PointF{static_cast<double>(x) * scale, static_cast<double>(y) * scale};
}

// An error means there is no display; an empty optional means that no monitor covers the point.
Result<std::optional<Monitor>> GtkPlatform::monitor_from_point(double x, double y) {
  ASSIGN_OR_RETURN(auto all, monitors());
  for (const auto& m : all) {
    // The right and bottom edges are exclusive, so x = 1920 belongs to the neighbour of a monitor
    // spanning 0 to 1920. The sum is made in double because a monitor to the left has a negative
    // x: -1920 plus an unsigned 1280 would wrap instead of giving -640.
    if (x >= m.x && y >= m.y && x < static_cast<double>(m.x) + m.width && y < static_cast<double>(m.y) + m.height)
      return std::optional<Monitor>(m);
  }
  return std::optional<Monitor>();
}

// May be called from any thread and before the loop runs; the closure then waits in the default
// main context. The default priority puts it ahead of GTK's redraws, where an ordinary idle source
// would wait behind them.
void GtkPlatform::post(std::function<void()> closure) {
  auto* heap = new std::function<void()>(std::move(closure));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Runs once. Removing the source calls the destroy function, which is the one place that
        // frees the closure.
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Before the loop runs there is nothing for gtk_main_quit to end, so only the flag is set and
// run() acts on it. With several requests the last code counts.
void GtkPlatform::request_exit(int code) {
  exit_code_ = code;
  exit_requested_ = true;
  if (loop_running_) gtk_main_quit();
}

Status GtkPlatform::open_uri(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    // The text is copied out before the error that owns it is freed.
    std::string message = error ? error->message : "IO error";
    if (error) g_error_free(error);
    return make_error(message);
  }
  return {};
}

Result<std::filesystem::path> GtkPlatform::executable_path() {
  std::error_code ec;
  // The kernel's link names the running binary by absolute path, whatever the working directory or
  // argv[0].
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return make_error(ec.message());
  return path;
}

// The environment variable wins and is taken without a check. Otherwise an executable in /usr/bin
// leads to /usr/bin/resources first and then to /usr/share/tarvik-skelmar, the first existing
// directory being used.
Result<std::filesystem::path> GtkPlatform::resource_dir() {
  if (const char* dir = std::getenv("TARVIK_RESOURCE_DIR"); dir && *dir) return std::filesystem::path(dir);
  ASSIGN_OR_RETURN(auto exe, executable_path());
  std::error_code ec;
  for (auto candidate : {exe.parent_path() / "resources", exe.parent_path().parent_path() / "share" / "tarvik-skelmar"})
    if (std::filesystem::is_directory(candidate, ec)) return candidate;
  return make_error("resource directory not found beside " + exe.parent_path().string());
}

// Answers -1 without entering the loop when GTK did not start or a start-up window could not be
// made.
int GtkPlatform::run() {
  if (start_error_) return -1;
  for (const auto& options : front_end_.startup_windows) {
    auto created = create_window(options);
    if (!created) return -1;
  }
  // Queued rather than called, so that the handler finds the loop running and may call
  // request_exit() to end it.
  post([this] {
    if (handlers_.on_ready) handlers_.on_ready();
  });
  // Catches an exit requested while the start-up windows were being made, which could not stop a
  // loop not yet running. The queued ready handler then does not run from here.
  if (exit_requested_) return exit_code_;
  loop_running_ = true;
  gtk_main();
  loop_running_ = false;
  return exit_code_;
}

}  // namespace tarvik::platform::gtk
