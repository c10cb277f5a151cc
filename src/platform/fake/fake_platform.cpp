/*
 * Keeps windows, monitors, the cursor and posted closures in plain memory, so that code written
 * against the platform interface runs without a display. Windows live in one map keyed by label;
 * their calls change their own fields, and close and destroy go back to the platform, which owns
 * the map. Work that belongs to a later turn of the event loop, such as framing a shown window, is
 * queued with `post` and happens only when `run_posted` is called. Windows that share a web
 * process name each other by label, and each holds its own copy of the process's figures.
 */
#include "platform/fake/fake_platform.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik::platform::fake {

WebProcessRun started_web_process(int process) {
  WebProcessRun run;
  run.process = process;
  // The main thread needs its entry from the start, keyed by the process number, because
  // `run_web_process` adds waiting time to exactly that entry.
  run.threads_waited = ThreadWaits{{process, std::chrono::nanoseconds(0)}};
  return run;
}

// The options are copied into separate fields, so later changes of zoom, visibility or URL leave
// the options as they were asked for. Without a position in the options the window stays at 0,0.
FakeWindow::FakeWindow(FakePlatform& platform, WindowOptions opts) : options(std::move(opts)), platform_(platform) {
  current_url = options.url;
  committed_url_ = options.url;
  visible = options.visible;
  zoom = options.zoom;
  always_on_top = options.always_on_top;
  if (options.position) position = options.position;
  scale = platform.window_scale;
  // The options give logical units, while `size` holds physical pixels: a width of 800 at scale
  // 1.5 is stored as 1200.
  size = Size{static_cast<uint32_t>(std::lround(options.width * scale)),
              static_cast<uint32_t>(std::lround(options.height * scale))};
}

Result<std::string> FakeWindow::url() const {
  if (!current_url) return make_error("the webview has no URL");
  return *current_url;
}
Result<Position> FakeWindow::outer_position() const {
  if (!position) return make_error("position unavailable");
  return *position;
}
Result<Size> FakeWindow::outer_size() const {
  if (!size) return make_error("size unavailable");
  return Size{size->width + frame.width, size->height + frame.height};
}
Result<Size> FakeWindow::inner_size() const {
  if (!size) return make_error("size unavailable");
  return *size;
}

Status FakeWindow::set_outer_position(Position physical) {
  operations.push_back("set_outer_position");
  position = physical;
  return {};
}
// Takes logical units and converts them with the window's own scale, which a test may have changed
// since the window was built. The frame is not part of this size.
Status FakeWindow::set_inner_size(double w, double h) {
  operations.push_back("set_inner_size");
  size = Size{static_cast<uint32_t>(std::lround(w * scale)), static_cast<uint32_t>(std::lround(h * scale))};
  return {};
}
void FakeWindow::map_later() {
  // Without a window manager (no frame set for the platform) nothing frames the window.
  if (!options.decorations || platform_.window_frame == Size{}) return;
  // The closure holds only a weak pointer, so a queued framing does not keep a removed window
  // alive. It checks the state again when it runs, because the window may have been hidden, closed
  // or destroyed in between. The frame size is also read at that moment, not when the closure was
  // posted.
  platform_.post([weak = self_, &platform = platform_]() {
    auto window = weak.lock();
    if (window && window->visible && !window->closed && !window->destroyed) window->frame = platform.window_frame;
  });
}
// Callers record the operation first and ask here before they change anything, so a failing call
// shows up in `operations` but has no effect.
Status FakeWindow::gone_if_failing(const char* operation) const {
  if (failing.count(operation)) return make_error("window '" + options.label + "' no longer exists");
  return {};
}
Status FakeWindow::show() {
  operations.push_back("show");
  RETURN_IF_ERROR(gone_if_failing("show"));
  // Only a change from hidden to shown asks for a frame; showing a visible window again posts
  // nothing.
  if (!visible) map_later();
  visible = true;
  minimized = false;
  return {};
}
Status FakeWindow::hide() {
  operations.push_back("hide");
  RETURN_IF_ERROR(gone_if_failing("hide"));
  visible = false;
  frame = {};  // the window manager takes its frame away with the window
  return {};
}
Status FakeWindow::focus() {
  operations.push_back("focus");
  RETURN_IF_ERROR(gone_if_failing("focus"));
  ++focus_count;
  return {};
}
Status FakeWindow::minimize() {
  operations.push_back("minimize");
  minimized = true;
  return {};
}
Status FakeWindow::toggle_maximize() {
  operations.push_back("toggle_maximize");
  maximized = !maximized;
  return {};
}
Status FakeWindow::start_drag() {
  operations.push_back("start_drag");
  ++drag_starts;
  return {};
}
Status FakeWindow::set_always_on_top(bool on_top) {
  operations.push_back("set_always_on_top");
  always_on_top = on_top;
  return {};
}
Status FakeWindow::set_zoom(double z) {
  operations.push_back("set_zoom");
  zoom = z;
  return {};
}
// Unlike `set_zoom`, this records no operation and tells the zoom handler, so a test can tell the
// user's zoom from one set by the program.
void FakeWindow::press_zoom_keys(double z) {
  if (!options.zoom_keys) return;
  zoom = z;
  if (platform_.handlers().on_zoom_changed) platform_.handlers().on_zoom_changed(*this, z);
}
Status FakeWindow::set_title(const std::string& title) {
  operations.push_back("set_title");
  options.title = title;
  return {};
}
// Answers success even when the close policy prevents the close; whether the window went away
// shows in `closed` or in the platform's window map.
Status FakeWindow::close() {
  operations.push_back("close");
  RETURN_IF_ERROR(gone_if_failing("close"));
  platform_.close_window(*this);
  return {};
}
Status FakeWindow::destroy() {
  operations.push_back("destroy");
  platform_.destroy_window(*this);
  return {};
}
// Only the current URL changes here. The committed one follows when a test fires the Started
// event, so a failure fired before that takes the window back to the page it had.
Status FakeWindow::navigate(const std::string& url) {
  operations.push_back("navigate");
  current_url = url;
  forget_listened_events();  // the page it listened from is gone
  return {};
}
Status FakeWindow::evaluate_script(const std::string& source) {
  scripts_run.push_back(source);
  return {};
}
Status FakeWindow::evaluate_private_script(const std::string& source) {
  private_scripts_run.push_back(source);
  return {};
}
Status FakeWindow::set_user_style_sheet(std::size_t slot, const std::string& text) {
  if (text.empty())
    user_style_sheets.erase(slot);
  else
    user_style_sheets[slot] = text;
  return {};
}
void FakeWindow::fire_page_load(platform::PageLoad::Kind kind, const std::string& url) {
  current_url = url;
  // A started load counts as committed, which makes it the page that a later failed load falls
  // back to. The window's state is updated before the handler runs, so a handler that reads the
  // URL sees the new one.
  if (kind == platform::PageLoad::Kind::Started) committed_url_ = url;
  if (kind == platform::PageLoad::Kind::Started) forget_listened_events();
  if (options.on_page_load) options.on_page_load(*this, platform::PageLoad{kind, url});
}
// `url` is the address that failed and goes only to the handler; the window's own URL is already
// back at the committed page when the handler is called.
void FakeWindow::fire_page_load_failure(const std::string& url, const std::string& error, bool lasting) {
  current_url = committed_url_;
  if (options.on_page_load)
    options.on_page_load(*this, platform::PageLoad{platform::PageLoad::Kind::Failed, url, error, lasting});
}
void FakeWindow::click_menu(const std::string& entry_id) {
  if (options.on_menu) options.on_menu(*this, entry_id);
}
Status FakeWindow::deliver_event(const std::string& event, const Json& payload) {
  events.emplace_back(event, payload);
  return {};
}
Status FakeWindow::set_icon_rgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
  // Four bytes per pixel, so a 2 by 2 icon needs 16. The cast comes before the multiplication so
  // that the product is not computed in 32 bits, where large sizes would wrap around.
  if (rgba.size() != static_cast<size_t>(width) * height * 4) return make_error("icon size mismatch");
  icon_rgba_size = {width, height};
  return {};
}
Status FakeWindow::set_icon_file(const std::filesystem::path& file) {
  icon_file = file;
  return {};
}

void FakeWindow::ask_web_process(std::function<void()> answered) {
  operations.push_back("ask_web_process");
  web_process_questions.push_back(std::move(answered));
}

int FakeWindow::answer_web_process() {
  // The list is emptied before the answers run, so a question asked from within an answer waits
  // for the next call and cannot disturb this loop.
  auto questions = std::move(web_process_questions);
  web_process_questions.clear();
  for (auto& answered : questions) answered();
  return static_cast<int>(questions.size());
}

// The window's own label comes first, so the list is never empty, even when no other window shares
// the process.
std::vector<std::string> FakeWindow::web_process_peers() const {
  std::vector<std::string> peers{options.label};
  peers.insert(peers.end(), web_process_sharers.begin(), web_process_sharers.end());
  return peers;
}

// As a real web process's end: the questions still waiting end with it, and each window that shared
// it goes on alone in a new one with its page loaded again.
Status FakeWindow::end_web_process(bool load_again) {
  operations.push_back("end_web_process");
  ++web_process_ends;
  // The affected windows are collected before the loop below clears the sharer lists they are
  // found through. `self_` must be set by then, as `create_window` and `add_window` do. A sharer
  // label with no open window is skipped.
  std::vector<std::shared_ptr<FakeWindow>> ended{self_.lock()};
  for (const auto& label : web_process_sharers)
    if (auto sharer = platform_.fake_window(label)) ended.push_back(sharer);
  for (const auto& window : ended) {
    window->web_process_sharers.clear();
    window->process_run.reset();
    // `load_again` decides only about this window; the sharers lost their page through no request
    // of their own and load again in either case.
    if (window.get() != this || load_again) {
      ++window->page_reloads;
      window->loading = true;
    }
  }
  // The questions left waiting end later, on a turn of the event loop, as a real webview's do.
  for (const auto& window : ended) {
    // Posting instead of calling keeps the callers' closures from running inside this call, while
    // windows are still being changed.
    for (auto& answered : window->web_process_questions) platform_.post(std::move(answered));
    window->web_process_questions.clear();
  }
  return {};
}

// The waiting time is added only where the main thread's wait is known. When the process reports
// no thread waits at all, the running time still grows.
void FakeWindow::run_web_process(std::chrono::nanoseconds cpu, std::chrono::nanoseconds waited_for_cpu) {
  change_web_process([&](WebProcessRun& run) {
    run.main_thread_ran += cpu;
    if (!run.threads_waited) return;
    auto& main_thread = (*run.threads_waited)[run.process];
    if (main_thread) *main_thread += waited_for_cpu;
  });
}

// The sharers come from this window's own list, so a test that sets up sharing must list the
// labels on each side for the change to be seen from either.
void FakeWindow::change_web_process(const std::function<void(WebProcessRun&)>& change) {
  std::vector<FakeWindow*> sharing{this};
  for (const auto& label : web_process_sharers)
    if (auto sharer = platform_.fake_window(label)) sharing.push_back(sharer.get());
  // A window whose process has ended has no run to change and is passed over until a test gives it
  // a new one.
  for (auto* window : sharing)
    if (window->process_run) change(*window->process_run);
}

Status FakeWindow::show_notice(const std::string& text, const std::string& close_label) {
  operations.push_back("show_notice");
  notice = std::make_pair(text, close_label);
  return {};
}

WindowPtr FakePlatform::find_window(const std::string& label) { return fake_window(label); }

std::shared_ptr<FakeWindow> FakePlatform::fake_window(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// Answers a snapshot of shared pointers, so a caller can close windows while going through it. The
// order is that of the labels as text: "game-10" comes before "game-9".
std::vector<WindowPtr> FakePlatform::windows() {
  std::vector<WindowPtr> out;
  for (auto& [label, window] : windows_) out.push_back(window);
  return out;
}

Result<WindowPtr> FakePlatform::create_window(const WindowOptions& options) {
  if (windows_.count(options.label)) return make_error("a window with label '" + options.label + "' already exists");
  auto window = std::make_shared<FakeWindow>(*this, options);
  // Must be set before `map_later`, which copies it into the posted closure; with an empty pointer
  // the window would never get its frame.
  window->self_ = window;
  windows_[options.label] = window;
  if (window->visible) window->map_later();
  return WindowPtr(window);
}

// Unlike `create_window`, this does not refuse a label in use: the new window takes the entry's
// place in the map.
std::shared_ptr<FakeWindow> FakePlatform::add_window(const std::string& label, const std::string& url) {
  WindowOptions options;
  options.label = label;
  options.url = url;
  options.visible = true;
  auto window = std::make_shared<FakeWindow>(*this, options);
  window->self_ = window;
  windows_[label] = window;
  window->map_later();
  return window;
}

void FakePlatform::close_window(FakeWindow& window) {
  // The shared pointer keeps the window alive through the handler and the removal from the map.
  // The comparison makes the call do nothing for a window that has already gone or whose label now
  // belongs to another one.
  auto keep = fake_window(window.label());
  if (!keep || keep.get() != &window) return;
  CloseRequest request;
  if (handlers_.on_close_requested) handlers_.on_close_requested(window, request);
  if (request.prevented()) return;
  // The handler may itself have destroyed the window; then nothing is left to erase, and its label
  // is not recorded a second time.
  if (windows_.erase(window.label())) {
    window.closed = true;
    closed_labels.push_back(window.label());
    leave_web_process(window.label());
  }
}

// Runs after the window has left the map, so it cleans the lists of the remaining windows and
// leaves the departed window's own list alone.
void FakePlatform::leave_web_process(const std::string& label) {
  for (auto& [other, window] : windows_) {
    auto& sharers = window->web_process_sharers;
    sharers.erase(std::remove(sharers.begin(), sharers.end(), label), sharers.end());
  }
}

void FakePlatform::destroy_window(FakeWindow& window) {
  auto keep = fake_window(window.label());
  if (!keep || keep.get() != &window) return;
  windows_.erase(window.label());
  // Sets `destroyed` and not `closed`, so a test can tell which way the window went;
  // `closed_labels` receives the label in both cases.
  window.destroyed = true;
  closed_labels.push_back(window.label());
  leave_web_process(window.label());
}

Result<std::vector<Monitor>> FakePlatform::monitors() {
  if (monitors_error) return make_error(*monitors_error);
  return monitor_list;
}

Result<PointF> FakePlatform::cursor_position() {
  if (!cursor) return make_error("cursor position unavailable");
  return *cursor;
}

Result<std::optional<Monitor>> FakePlatform::monitor_from_point(double x, double y) {
  if (monitors_error) return make_error(*monitors_error);
  // The left and top edges belong to a monitor, the right and bottom ones do not: with a 1920 wide
  // monitor at x 0, the point 1919.5 is on it and 1920 is on a neighbour that starts there. Where
  // monitors overlap, the first in the list wins.
  for (const auto& m : monitor_list)
    if (x >= m.x && y >= m.y && x < static_cast<double>(m.x) + m.width && y < static_cast<double>(m.y) + m.height)
      return std::optional<Monitor>(m);
  // A point outside the monitors is a success with an empty value; an error means that the
  // monitors could not be read.
  return std::optional<Monitor>();
}

void FakePlatform::post(std::function<void()> closure) {
  std::lock_guard<std::mutex> lock(posted_mutex_);
  posted_.push_back(std::move(closure));
}

int FakePlatform::run_posted() {
  int count = 0;
  for (;;) {
    std::function<void()> closure;
    {
      // The lock covers only taking the closure out. A closure that posts would otherwise lock the
      // same mutex again on this thread and hang. Closures run in the order they were posted, and
      // one that keeps posting another keeps this loop going.
      std::lock_guard<std::mutex> lock(posted_mutex_);
      if (posted_.empty()) return count;
      closure = std::move(posted_.front());
      posted_.pop_front();
    }
    closure();
    ++count;
  }
}

Status FakePlatform::open_uri(const std::string& uri) {
  // A refused address is not recorded, so `opened_uris` lists only those that were opened.
  if (open_uri_fails) return make_error("no handler");
  opened_uris.push_back(uri);
  return {};
}

Result<std::filesystem::path> FakePlatform::resource_dir() {
  if (!resources) return make_error("resource directory not found");
  return *resources;
}

Result<std::filesystem::path> FakePlatform::executable_path() {
  if (!executable) return make_error("executable path unavailable");
  return *executable;
}

}  // namespace tarvik::platform::fake
