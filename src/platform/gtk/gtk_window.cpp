#include "platform/gtk/gtk_window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>

#include "base/diagnostics.hpp"
#include "base/web_url.hpp"
#include "platform/gtk/page_requests.hpp"
#include "platform/gtk/page_features.hpp"
#include "platform/gtk/page_wait_redraw.hpp"
#include "platform/gtk/server_time.hpp"
#include "platform/gtk/web_process_report.h"
#include "platform/gtk/window_manager.hpp"
#include "platform/gtk/window_notice.hpp"
#include "platform/linux_proc/process_run_reader.hpp"

namespace tarvik::platform::gtk {
namespace {

const char* world_of(BridgeWorld bridge) { return bridge == BridgeWorld::Private ? kPrivateWorld : nullptr; }

const char* identity_class(Identity identity) {
  return identity == Identity::Main ? "TarvikSkelmar.Main.v2" : "TarvikSkelmar.Overlay.v2";
}

// The bridge script for one window: the page API with the window's label, limited to the program's
// own pages unless it lives in the private world of an outside page.
std::string bridge_script(const std::string& page_api, const std::string& label, BridgeWorld bridge) {
  return page_api + "(" + nlohmann::json(label).dump(-1, ' ', true) + ", " +
         (bridge == BridgeWorld::AppPage ? "true" : "false") + ");";
}

// A page-world script guarded so that it does nothing on a page outside the app origin that the
// window may come to show: such a page must not see the program's globals.
std::string app_page_only(const std::string& source) {
  return "if (window.location.origin === " + nlohmann::json(std::string(kAppOriginUrl)).dump() + ") {\n" + source +
         "\n}";
}

int to_logical(int32_t physical, double scale) { return static_cast<int>(std::lround(physical / scale)); }

// The zoom levels that the zoom keys step through, as browsers offer them.
constexpr double kZoomSteps[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                 1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

double next_zoom_step(double zoom, bool larger) {
  if (larger) {
    for (double step : kZoomSteps)
      if (step > zoom + 1e-6) return step;
    return kZoomSteps[std::size(kZoomSteps) - 1];
  }
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < zoom - 1e-6) return *it;
  return kZoomSteps[0];
}

constexpr const char* kMenuIdKey = "tarvik-menu-id";

// How long a new decorated window waits for the window manager to say which frame it will give it.
constexpr std::chrono::milliseconds kFrameEstimateWait{250};

// A page in a window that is not shown has its timers throttled to about one a second and its web
// process suppressed; a window created hidden runs its page on time, since its page decides when
// the window shows.
void keep_hidden_page_running(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    if (g_strcmp0(id, "HiddenPageDOMTimerThrottling") == 0 ||
        g_strcmp0(id, "PageVisibilityBasedProcessSuppression") == 0)
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

// Handles a page's fullscreen request by leaving the window as it is.
gboolean refuse_fullscreen(WebKitWebView*, gpointer) { return TRUE; }

}  // namespace

GtkWindowImpl::GtkWindowImpl(GtkPlatform& platform, const WindowOptions& options)
    : platform_(platform),
      label_(options.label),
      bridge_(options.bridge),
      resizable_(options.resizable),
      on_page_load_(options.on_page_load),
      accept_page_(options.accept_page),
      on_menu_(options.on_menu),
      on_frames_message_(options.on_frames_message) {}

GtkWindowImpl::~GtkWindowImpl() {
  if (composited_handler_ != 0) g_signal_handler_disconnect(screen_, composited_handler_);
  if (compositing_script_) webkit_user_script_unref(compositing_script_);
  if (content_) g_object_unref(content_);
  if (page_taken_out_) g_object_unref(page_taken_out_);
}

void GtkWindowImpl::start(const WindowOptions& options) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The window class groups the window in the taskbar; it must be set before the window is realised.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_window_set_wmclass(GTK_WINDOW(window_), identity_class(options.identity), identity_class(options.identity));
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
  gtk_window_set_decorated(GTK_WINDOW(window_), options.decorations);
  gtk_window_set_keep_above(GTK_WINDOW(window_), options.always_on_top);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), options.skip_taskbar);
  // The program's default icon, for every window that sets none of its own.
  const IconPixels& icon = platform_.front_end().default_icon;
  log_if_error(set_icon_rgba(icon.width, icon.height, icon.rgba), "[icons] set the default icon");

  if (options.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
  }

  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kBridgeHandler, world_of(bridge_));
  std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(content_, signal.c_str(), G_CALLBACK(on_bridge_message), this);

  if (on_frames_message_) {
    webkit_user_content_manager_register_script_message_handler_in_world(content_, kFramesHandler, kFramesWorld);
    std::string frames_signal = std::string("script-message-received::") + kFramesHandler;
    g_signal_connect(content_, frames_signal.c_str(), G_CALLBACK(on_frames_message), this);
  }

  auto add_script = [&](const std::string& source, bool all_frames, const char* world, bool shared = false) {
    WebKitUserScript* script = platform_.user_scripts().make(source, all_frames, world, shared);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  };
  add_script(bridge_script(platform_.front_end().page_api_script, label_, bridge_), false, world_of(bridge_));
  if (!options.user_style_sheet.empty()) {
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(options.user_style_sheet.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content_, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  for (const auto& script : options.scripts) {
    if (script.page_world)
      add_script(app_page_only(script.source), false, nullptr, script.shared);
    else if (script.all_frames || script.frames_world)
      add_script(script.source, true, kFramesWorld, script.shared);
    else
      add_script(script.source, false, kPrivateWorld, script.shared);
  }

  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, options.page_cache ? TRUE : FALSE);
  // Without a compositor the screen keeps no copy of a window: a part that another window uncovers
  // is drawn again from what the webview holds. A page drawn through the GPU compositor holds
  // nothing there once its last frame is done, so the part stays bare until the page changes; a
  // page drawn in software is drawn again at once. On such a screen every window draws in software.
  if (!options.gpu_compositing || !gdk_screen_is_composited(gtk_widget_get_screen(window_)))
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (options.user_agent) webkit_settings_set_user_agent(settings, options.user_agent->c_str());
  if (!options.visible) keep_hidden_page_running(settings);
  if (!options.page_fullscreen) webkit_settings_set_enable_fullscreen(settings, FALSE);
  if (!options.view_transitions) turn_off_view_transitions(settings);

  // A webview that joins a group's web process takes it (and its web context) from a member's.
  WebKitWebView* peer = platform_.join_web_process_group(label_, options);
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, peer ? "related-view" : "web-context",
                   peer ? static_cast<gpointer>(peer) : static_cast<gpointer>(platform_.web_context(options.context)),
                   "user-content-manager", content_, "website-policies", policies, "settings", settings, nullptr));
  g_object_unref(policies);
  g_object_unref(settings);
  if (options.transparent) {
    screen_ = gtk_widget_get_screen(window_);
    paint_transparent_areas(screen_);
    composited_handler_ = g_signal_connect(screen_, "composited-changed", G_CALLBACK(on_composited_changed), this);
  }
  webkit_web_view_set_zoom_level(view_, options.zoom);

  if (options.menu.empty()) {
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  } else {
    // The menu bar above the webview; the window's size includes it.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), build_menu_bar(options.menu), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);
    gtk_widget_show_all(box);
  }
  int width = static_cast<int>(std::lround(options.width));
  int height = static_cast<int>(std::lround(options.height));
  if (options.resizable) {
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    if (options.min_width > 0 || options.min_height > 0)
      gtk_widget_set_size_request(GTK_WIDGET(view_), static_cast<int>(options.min_width),
                                  static_cast<int>(options.min_height));
  } else {
    hold_size(width, height);
  }
  if (options.position) {
    double scale = scale_factor();
    gtk_window_move(GTK_WINDOW(window_), to_logical(options.position->x, scale),
                    to_logical(options.position->y, scale));
  }

  g_signal_connect(view_, "authenticate", G_CALLBACK(on_authenticate), this);
  // With fullscreen refused a page's request never gets this far; should one still come, the
  // window stays as it is.
  if (!options.page_fullscreen) g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(refuse_fullscreen), nullptr);
  if (options.windows_per_web_process > 1)
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_gone), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
  answer_page_requests(view_, label_, options.engine_menus);
  if (options.accept_page) g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  if (!options.drop_navigation) {
    g_signal_connect(view_, "drag-motion", G_CALLBACK(on_outside_drag_motion), nullptr);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(on_outside_drag_drop), nullptr);
  }
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  // Every window takes the keyboard focus when it shows, as on a desktop.
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map_event), this);
  // Before the webview handles them: its page asks for a window move from its own press handler.
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  redraw_whole_view_after_page_wait(GTK_WIDGET(view_));
  if (options.zoom_keys) {
    // Keys reach the toplevel before the webview; a wheel step reaches it only when the page left
    // it unhandled, so a page that takes Ctrl+wheel itself keeps it.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_zoom_key), this);
    gtk_widget_add_events(window_, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    g_signal_connect(window_, "scroll-event", G_CALLBACK(on_zoom_scroll), this);
  }

  gtk_widget_show(GTK_WIDGET(view_));
  if (!options.url.empty()) webkit_web_view_load_uri(view_, options.url.c_str());
  if (options.decorations) {
    // The window reports its window manager's frame (frame_extents) before it first shows, so that a
    // size given as an outer one is right from the start.
    gtk_widget_realize(window_);
    if (request_frame_estimate(gtk_widget_get_window(window_), kFrameEstimateWait) == FrameEstimate::NoAnswer)
      diag::line("[window] the window manager did not say which frame it gives '" + label_ + "'");
  }
  if (options.visible) gtk_widget_show(window_);
}

Status GtkWindowImpl::alive() const {
  if (destroyed_ || !window_) return make_error("window '" + label_ + "' no longer exists");
  return {};
}

Result<std::string> GtkWindowImpl::url() const {
  RETURN_IF_ERROR(alive());
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri || !*uri) return make_error("the webview of window '" + label_ + "' has no URL");
  return std::string(uri);
}

double GtkWindowImpl::scale_factor() const {
  if (destroyed_ || !window_) return 1.0;
  return gtk_widget_get_scale_factor(window_);
}

std::optional<GdkRectangle> GtkWindowImpl::frame_rectangle() const {
  // A decorated, realised window has a frame around it; without one the outer and inner
  // rectangles are the same.
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (!gdk || !gtk_widget_get_realized(window_) || !gtk_window_get_decorated(GTK_WINDOW(window_))) return std::nullopt;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  return frame;
}

Result<Position> GtkWindowImpl::outer_position() const {
  RETURN_IF_ERROR(alive());
  double scale = scale_factor();
  int x = 0, y = 0;
  if (auto frame = frame_rectangle()) {
    x = frame->x;
    y = frame->y;
  } else {
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  }
  return Position{static_cast<int32_t>(x * scale), static_cast<int32_t>(y * scale)};
}

Result<Size> GtkWindowImpl::outer_size() const {
  RETURN_IF_ERROR(alive());
  double scale = scale_factor();
  if (auto frame = frame_rectangle())
    return Size{static_cast<uint32_t>(frame->width * scale), static_cast<uint32_t>(frame->height * scale)};
  return inner_size();
}

Size GtkWindowImpl::frame_extents() const {
  if (destroyed_ || !window_) return {};
  auto frame = frame_rectangle();
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (!frame || !gdk) return {};
  // Until the window manager has framed the window, its frame rectangle is the window's own.
  int extra_width = frame->width - gdk_window_get_width(gdk);
  int extra_height = frame->height - gdk_window_get_height(gdk);
  double scale = scale_factor();
  return Size{static_cast<uint32_t>(std::max(0, extra_width) * scale),
              static_cast<uint32_t>(std::max(0, extra_height) * scale)};
}

Result<Size> GtkWindowImpl::inner_size() const {
  RETURN_IF_ERROR(alive());
  double scale = scale_factor();
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  return Size{static_cast<uint32_t>(std::max(0, w) * scale), static_cast<uint32_t>(std::max(0, h) * scale)};
}

bool GtkWindowImpl::is_visible() const { return !destroyed_ && window_ && gtk_widget_get_visible(window_); }
bool GtkWindowImpl::is_minimized() const { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }
bool GtkWindowImpl::is_maximized() const { return (state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0; }

Status GtkWindowImpl::set_outer_position(Position physical) {
  RETURN_IF_ERROR(alive());
  double scale = scale_factor();
  gtk_window_move(GTK_WINDOW(window_), to_logical(physical.x, scale), to_logical(physical.y, scale));
  return {};
}

// A window the user may not resize holds the size it is given through size hints whose minimum
// and maximum are that size. GTK's own fixed-size mode sizes a window to its child's natural size,
// and a web view's natural height is the height its page was laid out at: such a window could grow
// with its page but never shrink.
void GtkWindowImpl::hold_size(int width, int height) {
  GdkGeometry hints{};
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_resize(GTK_WINDOW(window_), width, height);
}

Status GtkWindowImpl::set_inner_size(double logical_width, double logical_height) {
  RETURN_IF_ERROR(alive());
  // X11 windows cannot exceed 32767 pixels; pages cap their sizes themselves below that.
  auto clamp = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 1.0, 32767.0))); };
  int w = clamp(logical_width);
  int h = clamp(logical_height);
  if (resizable_)
    gtk_window_resize(GTK_WINDOW(window_), w, h);
  else
    hold_size(w, h);
  return {};
}

Status GtkWindowImpl::show() {
  RETURN_IF_ERROR(alive());
  gtk_widget_show(window_);
  if (is_minimized()) gtk_window_deiconify(GTK_WINDOW(window_));
  return {};
}

Status GtkWindowImpl::hide() {
  RETURN_IF_ERROR(alive());
  gtk_widget_hide(window_);
  return {};
}

Status GtkWindowImpl::focus() {
  RETURN_IF_ERROR(alive());
  if (gtk_widget_get_mapped(window_))
    take_focus();
  else
    gtk_widget_show(window_);  // its map event gives it the focus
  return {};
}

// Presents the window with a time stamp of the X server's, then focuses its webview, whose page
// keeps its own focused element. A window manager grants the request when it holds the stamp newer
// than the user's last action elsewhere; without one, GDK sets the X input focus itself, which
// nobody else would do: keys would then reach only a window that happens to lie under the pointer.
// (GDK's own stamp is "current time" until a user event has arrived, which window managers may
// refuse.)
void GtkWindowImpl::take_focus() {
  gtk_window_present_with_time(GTK_WINDOW(window_), server_time(gtk_widget_get_window(window_)));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

Status GtkWindowImpl::minimize() {
  RETURN_IF_ERROR(alive());
  gtk_window_iconify(GTK_WINDOW(window_));
  return {};
}

Status GtkWindowImpl::toggle_maximize() {
  RETURN_IF_ERROR(alive());
  if (is_maximized())
    gtk_window_unmaximize(GTK_WINDOW(window_));
  else
    gtk_window_maximize(GTK_WINDOW(window_));
  return {};
}

namespace {

GdkModifierType button_mask(guint button) {
  switch (button) {
    case 1: return GDK_BUTTON1_MASK;
    case 2: return GDK_BUTTON2_MASK;
    case 3: return GDK_BUTTON3_MASK;
    case 4: return GDK_BUTTON4_MASK;
    case 5: return GDK_BUTTON5_MASK;
    default: return GdkModifierType(0);
  }
}

}  // namespace

// A page asks for the move from its press handler, which runs in the web process after the press:
// a press and release with no pause between them (a touchpad's tap) has already ended when the
// request arrives. A move started then would hold the pointer with no button down (a window manager
// then moves the window with the pointer until the next click; GDK's own move makes the window jump
// with the first motion). So the move starts only while the press that the page answered is held:
// no release of its button has arrived, and the pointer reports the button down now (the release
// may be on its way still). It starts with the press's own time stamp and place.
Status GtkWindowImpl::start_drag() {
  RETURN_IF_ERROR(alive());
  if (!held_press_) return {};
  GdkWindow* gdk = gtk_widget_get_window(window_);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!gdk || !pointer) return make_error("no pointer device");
  GdkModifierType state = GdkModifierType(0);
  gdk_window_get_device_position(gdk, pointer, nullptr, nullptr, &state);
  if ((state & button_mask(held_press_->button)) == 0) {
    held_press_.reset();
    return {};
  }
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(held_press_->button), held_press_->root_x,
                             held_press_->root_y, held_press_->time);
  return {};
}

Status GtkWindowImpl::set_always_on_top(bool on_top) {
  RETURN_IF_ERROR(alive());
  gtk_window_set_keep_above(GTK_WINDOW(window_), on_top);
  return {};
}

Status GtkWindowImpl::set_zoom(double zoom) {
  RETURN_IF_ERROR(alive());
  if (!(zoom > 0) || !std::isfinite(zoom)) return make_error("invalid zoom factor");
  webkit_web_view_set_zoom_level(view_, zoom);
  return {};
}

Status GtkWindowImpl::set_title(const std::string& title) {
  RETURN_IF_ERROR(alive());
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  return {};
}

bool GtkWindowImpl::handle_close_request() {
  auto keep = shared_from_this();  // the policy may close other windows and drop references
  CloseRequest request;
  if (platform_.handlers().on_close_requested) platform_.handlers().on_close_requested(*this, request);
  if (request.prevented() || destroyed_) return true;
  gtk_widget_destroy(window_);
  return true;
}

Status GtkWindowImpl::close() {
  RETURN_IF_ERROR(alive());
  handle_close_request();
  return {};
}

Status GtkWindowImpl::destroy() {
  RETURN_IF_ERROR(alive());
  auto keep = shared_from_this();  // the destroy handler drops the platform's reference
  gtk_widget_destroy(window_);
  return {};
}

Status GtkWindowImpl::navigate(const std::string& url) {
  RETURN_IF_ERROR(alive());
  webkit_web_view_load_uri(view_, url.c_str());
  return {};
}

Status GtkWindowImpl::evaluate_script(const std::string& source) {
  RETURN_IF_ERROR(alive());
  webkit_web_view_evaluate_javascript(view_, source.c_str(), static_cast<gssize>(source.size()), world_of(bridge_),
                                      nullptr, nullptr, nullptr, nullptr);
  return {};
}

Status GtkWindowImpl::evaluate_private_script(const std::string& source) {
  RETURN_IF_ERROR(alive());
  webkit_web_view_evaluate_javascript(view_, source.c_str(), static_cast<gssize>(source.size()), kPrivateWorld, nullptr,
                                      nullptr, nullptr, nullptr);
  return {};
}

Status GtkWindowImpl::set_user_style_sheet(std::size_t slot, const std::string& text) {
  RETURN_IF_ERROR(alive());
  run_time_sheets_.set(content_, slot, text);
  return {};
}

Status GtkWindowImpl::deliver_event(const std::string& event, const Json& payload) {
  return deliver_event_text(event, JsonText(payload));
}

// The payload goes to the page as JSON text in a string literal, which the page API parses with
// JSON.parse, and only when a handler listens: a script holding the value as an object literal
// makes the script engine compile code for every member of it (a commentary delivery has over a
// thousand), to run it once.
Status GtkWindowImpl::deliver_event_text(const std::string& event, const JsonText& payload) {
  return evaluate_script("window.__tarvikDeliver && window.__tarvikDeliver(" + Json(event).dump(-1, ' ', true) + ", " +
                         Json(payload.text()).dump(-1, ' ', true) + ");");
}

namespace {

void on_web_process_answer(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void()>> answered(static_cast<std::function<void()>*>(data));
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error) g_error_free(error);
  (*answered)();
}

}  // namespace

// The question is an empty script in the private world: the web process runs it on its main thread
// when that thread is free, as it runs the pages' tasks. (WebKit's own check, the webview's
// is-web-process-responsive, is made only when input reaches the page: with no input it never
// reports a process that has stopped answering.)
void GtkWindowImpl::ask_web_process(std::function<void()> answered) {
  if (destroyed_ || !view_) return answered();
  static constexpr char kQuestion[] = "0";
  webkit_web_view_evaluate_javascript(view_, kQuestion, -1, kPrivateWorld, nullptr, nullptr, on_web_process_answer,
                                      new std::function<void()>(std::move(answered)));
}

std::vector<std::string> GtkWindowImpl::web_process_peers() const { return platform_.web_process_group_of(label_); }

bool GtkWindowImpl::loading_page() const { return !destroyed_ && view_ && webkit_web_view_is_loading(view_); }

// Every window of the process leaves its group first: each loads its page again in a web process of
// its own, as after a crash, so that a page that stops answering again ends only its own.
Status GtkWindowImpl::end_web_process(bool load_again) {
  RETURN_IF_ERROR(alive());
  std::vector<std::shared_ptr<GtkWindowImpl>> peers;
  for (const auto& label : web_process_peers()) {
    auto window = std::dynamic_pointer_cast<GtkWindowImpl>(platform_.find_window(label));
    if (window && window->view_) peers.push_back(window);
    platform_.leave_web_process_group(label);
  }
  webkit_web_view_terminate_web_process(view_);
  for (const auto& window : peers) {
    window->web_process_id_ = 0;
    if (window.get() != this || load_again) webkit_web_view_reload(window->view_);
  }
  return {};
}

std::optional<WebProcessRun> GtkWindowImpl::web_process_run() const {
  if (destroyed_ || web_process_id_ == 0) return std::nullopt;
  static const linux_proc::ProcessRunReader proc;
  return proc.read(web_process_id_);
}

// The page (with the menu bar, if any) leaves the window, which holds it until it goes; the notice
// takes its place.
Status GtkWindowImpl::show_notice(const std::string& text, const std::string& close_label) {
  RETURN_IF_ERROR(alive());
  if (notice_) return {};
  if (GtkWidget* page = gtk_bin_get_child(GTK_BIN(window_))) {
    page_taken_out_ = GTK_WIDGET(g_object_ref(page));
    gtk_container_remove(GTK_CONTAINER(window_), page);
  }
  notice_ = build_window_notice(text, close_label, [weak = weak_from_this()] {
    if (auto window = weak.lock(); window && !window->destroyed_) window->handle_close_request();
  });
  gtk_container_add(GTK_CONTAINER(window_), notice_);
  return {};
}

Status GtkWindowImpl::set_icon_rgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
  RETURN_IF_ERROR(alive());
  if (rgba.size() != static_cast<size_t>(width) * height * 4) return make_error("icon size mismatch");
  gtk_window_set_icon(GTK_WINDOW(window_), platform_.icon_pixbuf(width, height, rgba));
  return {};
}

Status GtkWindowImpl::set_icon_file(const std::filesystem::path& file) {
  RETURN_IF_ERROR(alive());
  GList* icons = nullptr;
  for (int size : {16, 32}) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(file.c_str(), size, size, nullptr))
      icons = g_list_append(icons, pixbuf);
  }
  if (!icons) return make_error("icon file could not be read");
  gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
  g_list_free_full(icons, g_object_unref);
  return {};
}

namespace {

// A drag that started in another program (no source widget in this process): a file or a link.
bool from_outside(GdkDragContext* context) { return gtk_drag_get_source_widget(context) == nullptr; }

}  // namespace

gboolean GtkWindowImpl::on_outside_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!from_outside(context)) return FALSE;
  gdk_drag_status(context, GdkDragAction(0), time);
  return TRUE;
}

gboolean GtkWindowImpl::on_outside_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!from_outside(context)) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

gboolean GtkWindowImpl::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  // The close policy decides; the window is destroyed by handle_close_request when allowed.
  static_cast<GtkWindowImpl*>(self)->handle_close_request();
  return TRUE;
}

// The web process that the window shared with others ended: every window of it loads its page
// again, in a new web process.
void GtkWindowImpl::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                              gpointer self) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* window = static_cast<GtkWindowImpl*>(self);
  window->platform_.leave_web_process_group(window->label_);
  diag::line("[window] the web process of '" + window->label_ + "' " +
             (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "went over its memory limit") +
             "; loading its page again");
  webkit_web_view_reload(view);
}

// Whatever ended it, the process is no longer the page's: the next one reports itself.
void GtkWindowImpl::on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  static_cast<GtkWindowImpl*>(self)->web_process_id_ = 0;
}

// Only the program's module in the web process sends messages to the webview: a page's scripts
// cannot.
gboolean GtkWindowImpl::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  if (g_strcmp0(webkit_user_message_get_name(message), TARVIK_WEB_PROCESS_REPORT) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_INT32))
    static_cast<GtkWindowImpl*>(self)->web_process_id_ = g_variant_get_int32(parameters);
  return TRUE;
}

void GtkWindowImpl::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (window->composited_handler_ != 0) g_signal_handler_disconnect(window->screen_, window->composited_handler_);
  window->composited_handler_ = 0;
  window->destroyed_ = true;
  window->view_ = nullptr;
  window->window_ = nullptr;
  window->platform_.forget_window(window->label_);  // may drop the last reference: touch nothing after
}

gboolean GtkWindowImpl::on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer self) {
  // Only the program's own proxy is answered, with the per-run credential; every other request (a
  // site's or another proxy's) is cancelled, so that the engine draws no prompt over the page.
  auto* window = static_cast<GtkWindowImpl*>(self);
  const auto& proxy = window->platform_.game_proxy();
  const char* host = webkit_authentication_request_get_host(request);
  if (!proxy || !webkit_authentication_request_is_for_proxy(request) || !host || proxy->host != host ||
      webkit_authentication_request_get_port(request) != proxy->port) {
    refuse_credentials(view, request);
    return TRUE;
  }
  if (webkit_authentication_request_is_retry(request)) {
    // The credential was refused (an upstream's own challenge passed through): do not loop.
    webkit_authentication_request_cancel(request);
    return TRUE;
  }
  WebKitCredential* credential =
      webkit_credential_new(proxy->username.c_str(), proxy->password.c_str(), WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
  webkit_authentication_request_authenticate(request, credential);
  webkit_credential_free(credential);
  return TRUE;
}

GtkWidget* GtkWindowImpl::build_menu_bar(const std::vector<MenuEntry>& entries) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const auto& entry : entries) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
    g_object_set_data_full(G_OBJECT(item), kMenuIdKey, g_strdup(entry.id.c_str()), g_free);
    g_signal_connect(item, "activate", G_CALLBACK(on_menu_activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
  }
  g_signal_connect(bar, "button-release-event", G_CALLBACK(on_menu_bar_release), nullptr);
  return bar;
}

gboolean GtkWindowImpl::on_menu_bar_release(GtkWidget* bar, GdkEventButton* event, gpointer) {
  // The entries have no submenus: a click on one acts at once (a menu bar would otherwise take a
  // quick first click as opening it and act only on a second one).
  GtkWidget* target = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
  while (target && target != bar && !GTK_IS_MENU_ITEM(target)) target = gtk_widget_get_parent(target);
  if (!target || target == bar || event->button != 1) return FALSE;
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar));
  gtk_widget_activate(target);
  return TRUE;
}

void GtkWindowImpl::on_menu_activate(GtkMenuItem* item, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kMenuIdKey));
  if (!window->on_menu_ || !id || window->destroyed_) return;
  auto keep = window->shared_from_this();
  window->on_menu_(*window, id);
}

namespace {

// The address of the page that the webview committed last. The view's own address is not that: it
// turns to a navigation's address as soon as the navigation is asked for, so a page that commits or
// finishes while another navigation waits to start would be reported under the waiting one's
// address. The back-forward list's current entry is the committed page.
std::string committed_page_uri(WebKitWebView* view) {
  WebKitBackForwardListItem* item =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
  const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

}  // namespace

void GtkWindowImpl::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (window->destroyed_ || (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED)) return;
  // The committed page is a new one: the listeners of the page before it are gone with it.
  if (event == WEBKIT_LOAD_COMMITTED) window->forget_listened_events();
  if (!window->on_page_load_) return;
  PageLoad load{event == WEBKIT_LOAD_COMMITTED ? PageLoad::Kind::Started : PageLoad::Kind::Finished,
                committed_page_uri(view)};
  auto keep = window->shared_from_this();
  window->on_page_load_(*window, load);
}

namespace {

// The address of the page that a policy decision would show in the top frame, once its server has
// answered the top frame's request. Navigations are not asked about: the engine asks about every
// frame's navigation alike and tells none of them which frame it is for (an inner frame's page set
// to about:blank looks as the top frame's would), and only a server's answer says whether it is the
// top frame's page. Pages that no server answers (of the about: scheme) are not asked about at all;
// the top frame's are reported as any page it shows, by the load events, which are the top frame's.
std::optional<std::string> top_frame_page(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return std::nullopt;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return std::nullopt;
  const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
  if (!uri) return std::nullopt;
  return std::string(uri);
}

}  // namespace

gboolean GtkWindowImpl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                         gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (window->destroyed_ || !window->accept_page_) return FALSE;
  auto page = top_frame_page(decision, type);
  if (!page) return FALSE;
  auto keep = window->shared_from_this();
  if (window->accept_page_(*window, *page)) return FALSE;  // the engine's own decision
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

namespace {

// Whether a load failed for good: a policy refused it, or its address has a scheme or file that no
// one serves. Other failures (a host not reached, a connection refused or broken, a proxy that
// failed, the web process gone) may pass.
bool lasting_failure(const GError* error) {
  if (!error) return false;
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) return true;
  return error->domain == WEBKIT_NETWORK_ERROR && (error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL ||
                                                   error->code == WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST);
}

}  // namespace

// A load replaced by another navigation ends as cancelled, or as interrupted when the other one came
// while its policy was being decided: that is no failure of the page.
gboolean GtkWindowImpl::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (window->destroyed_ || !window->on_page_load_) return FALSE;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    return FALSE;
  PageLoad load{PageLoad::Kind::Failed, uri ? uri : "", error ? error->message : "unknown error",
                lasting_failure(error)};
  auto keep = window->shared_from_this();
  window->on_page_load_(*window, load);
  return FALSE;  // the webview shows its own page for the failure
}

void GtkWindowImpl::change_zoom(double zoom) {
  if (destroyed_ || !view_) return;
  webkit_web_view_set_zoom_level(view_, zoom);
  auto keep = shared_from_this();
  if (platform_.handlers().on_zoom_changed) platform_.handlers().on_zoom_changed(*this, zoom);
}

gboolean GtkWindowImpl::on_zoom_key(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (!(event->state & GDK_CONTROL_MASK) || !window->view_) return FALSE;
  double zoom = webkit_web_view_get_zoom_level(window->view_);
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add: window->change_zoom(next_zoom_step(zoom, true)); return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract: window->change_zoom(next_zoom_step(zoom, false)); return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0: window->change_zoom(1.0); return TRUE;
    default: return FALSE;
  }
}

gboolean GtkWindowImpl::on_zoom_scroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (!(event->state & GDK_CONTROL_MASK) || !window->view_) return FALSE;
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP)
    dy = -1;
  else if (event->direction == GDK_SCROLL_DOWN)
    dy = 1;
  else if (event->direction == GDK_SCROLL_SMOOTH)
    gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), nullptr, &dy);
  if (dy == 0) return FALSE;
  double zoom = webkit_web_view_get_zoom_level(window->view_);
  window->change_zoom(next_zoom_step(zoom, dy < 0));
  return TRUE;
}

// A transparent window's page is drawn over a clear background only where the screen composites
// windows. Without a compositor the transparent areas show black anyway, and WebKit does not clear
// them before it paints there again: a changed text is drawn over the old one until it is
// unreadable. There the page gets an opaque black background, which WebKit paints before the page's
// content on every repaint; a compositor starting or stopping later switches between the two.
void GtkWindowImpl::paint_transparent_areas(GdkScreen* screen) {
  if (!view_) return;
  const bool composited = gdk_screen_is_composited(screen);
  GdkRGBA background{0, 0, 0, composited ? 0.0 : 1.0};
  webkit_web_view_set_background_color(view_, &background);
  tell_page_compositing(composited);
}

// The page learns whether its screen composites windows from `window.__screenComposited`, in the
// world of its bridge: where it does not, a state that the page draws transparent would show
// black, and the page can draw it in a colour of its own. The value is set in the document shown
// now and, through a script swapped on every change, at the start of every later document.
void GtkWindowImpl::tell_page_compositing(bool composited) {
  std::string source = std::string("window.__screenComposited = ") + (composited ? "true" : "false") + ";";
  if (bridge_ == BridgeWorld::AppPage) source = app_page_only(source);
  if (compositing_script_) {
    webkit_user_content_manager_remove_script(content_, compositing_script_);
    webkit_user_script_unref(compositing_script_);
  }
  compositing_script_ = platform_.user_scripts().make(source, false, world_of(bridge_), false);
  webkit_user_content_manager_add_script(content_, compositing_script_);
  log_if_error(evaluate_script(source), "[window] tell the page whether the screen composites");
}

void GtkWindowImpl::on_composited_changed(GdkScreen* screen, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (window->destroyed_) return;
  window->paint_transparent_areas(screen);
}

gboolean GtkWindowImpl::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<GtkWindowImpl*>(self)->state_ = event->new_window_state;
  return FALSE;
}

// The input focus can only go to a viewable window, so it is asked for once the window is mapped.
gboolean GtkWindowImpl::on_map_event(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWindowImpl*>(self)->take_focus();
  return FALSE;
}

// Every press goes on to the page. A window manager gives the keyboard to the window that a click
// lands in; without one the keyboard stays with the window that took it last (a game window takes it
// when it opens), so the click gives it to this window.
gboolean GtkWindowImpl::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (event->type != GDK_BUTTON_PRESS || window->destroyed_) return FALSE;
  window->held_press_ = HeldPress{event->button, event->time, static_cast<int>(std::lround(event->x_root)),
                                  static_cast<int>(std::lround(event->y_root))};
  if (!gtk_window_is_active(GTK_WINDOW(window->window_)) &&
      !window_manager_gives_focus(gtk_widget_get_screen(window->window_)))
    take_keyboard_focus(gtk_widget_get_window(window->window_), event->time);
  return FALSE;
}

gboolean GtkWindowImpl::on_button_release(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (window->held_press_ && window->held_press_->button == event->button) window->held_press_.reset();
  return FALSE;
}

namespace {

// A call message: JSON text, as the page API sends it, or an object posted to the handler directly.
// Text is read as it is; an object is first turned into text in the script context it arrived in.
Json read_call_message(JSCValue* value) {
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  Json message = Json::parse(text ? text : "null", nullptr, false);
  g_free(text);
  return message;
}

void take_call_message(Json message, BridgeCall& call) {
  if (!message.is_object()) return;
  auto kind = message.find("kind");
  if (kind != message.end() && kind->is_string() && kind->get_ref<const std::string&>() == "builtin")
    call.kind = BridgeCall::Kind::Builtin;
  auto name = message.find("name");
  if (name != message.end() && name->is_string()) call.name = std::move(name->get_ref<std::string&>());
  auto args = message.find("args");
  if (args != message.end()) call.args = std::move(*args);
}

// The page's answer {ok, value} or {ok: false, error} as text, written around the answer's own
// text so that the answer is never copied into a second document.
std::string answer_text(const Result<Json>& answer) {
  if (answer) return "{\"ok\":true,\"value\":" + answer->dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
  return "{\"error\":" + Json(answer.error()).dump(-1, ' ', false, Json::error_handler_t::replace) + ",\"ok\":false}";
}

}  // namespace

void GtkWindowImpl::on_frames_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  if (window->destroyed_ || !window->on_frames_message_) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  if (!text) return;
  std::string message(text);
  g_free(text);
  if (message.size() > kFramesMessageBytes) return;
  window->on_frames_message_(*window, message);
}

gboolean GtkWindowImpl::on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                          gpointer self) {
  auto* window = static_cast<GtkWindowImpl*>(self);
  BridgeCall call;
  call.caller.label = window->label_;
  call.caller.url = window->url();  // captured now, when the call arrives
  take_call_message(read_call_message(value), call);

  JSCContext* js_context = jsc_value_get_context(value);
  g_object_ref(js_context);
  webkit_script_message_reply_ref(reply);
  GtkPlatform* platform = &window->platform_;
  auto respond_now = [js_context, reply](const Result<Json>& answer) {
    std::string body = answer_text(answer);
    JSCValue* reply_value = jsc_value_new_string(js_context, body.c_str());
    webkit_script_message_reply_return_value(reply, reply_value);
    g_object_unref(reply_value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js_context);
  };
  // A command that answers at once answers here, on the event-loop thread, without another turn
  // of the loop; an answer from another thread is queued for the loop.
  call.respond = [platform, respond_now](Result<Json> answer) {
    if (platform->is_event_loop_thread()) {
      respond_now(answer);
    } else {
      platform->post([respond_now, answer = std::move(answer)]() { respond_now(answer); });
    }
  };
  if (platform->handlers().on_call)
    platform->handlers().on_call(std::move(call));
  else
    call.respond(make_error("the program is not ready"));
  return TRUE;
}

}  // namespace tarvik::platform::gtk
