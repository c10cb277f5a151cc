#pragma once
// One program window: a GtkWindow holding one WebKitWebView, with the bridge's message handler and
// the window's user scripts in its own user content manager.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/user_style_sheets.hpp"

namespace tarvik::platform::gtk {

// The private script worlds: the bridge and top-frame scripts, and scripts for every frame (which
// carry no bridge, so inner frames can never reach it).
inline constexpr const char* kPrivateWorld = "tarvik";
inline constexpr const char* kFramesWorld = "tarvik-frames";
inline constexpr const char* kBridgeHandler = "tarvik";
// The message handler of the inner-frames world, reached there as window.webkit.messageHandlers.tarvikFrames.
inline constexpr const char* kFramesHandler = "tarvikFrames";

class GtkWindowImpl final : public Window, public std::enable_shared_from_this<GtkWindowImpl> {
 public:
  GtkWindowImpl(GtkPlatform& platform, const WindowOptions& options);
  ~GtkWindowImpl() override;

  const std::string& label() const override { return label_; }
  Result<std::string> url() const override;
  Result<Position> outer_position() const override;
  Result<Size> outer_size() const override;
  Result<Size> inner_size() const override;
  Size frame_extents() const override;
  double scale_factor() const override;
  bool is_visible() const override;
  bool is_minimized() const override;
  bool is_maximized() const override;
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
  Status deliver_event_text(const std::string& event, const JsonText& payload) override;
  Status set_icon_rgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) override;
  Status set_icon_file(const std::filesystem::path& file) override;
  void ask_web_process(std::function<void()> answered) override;
  std::vector<std::string> web_process_peers() const override;
  bool loading_page() const override;
  Status end_web_process(bool load_again) override;
  std::optional<WebProcessRun> web_process_run() const override;
  Status show_notice(const std::string& text, const std::string& close_label) override;

  // Sets up signals and loads the first page; called once the shared pointer exists.
  void start(const WindowOptions& options);
  // Runs the close policy and destroys the window unless the policy prevented it.
  bool handle_close_request();
  WebKitWebView* view() const { return view_; }

 private:
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_outside_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer);
  static gboolean on_outside_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer);
  static gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static void on_frames_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  static void on_menu_activate(GtkMenuItem* item, gpointer self);
  static gboolean on_menu_bar_release(GtkWidget* bar, GdkEventButton* event, gpointer);
  static gboolean on_zoom_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_zoom_scroll(GtkWidget*, GdkEventScroll* event, gpointer self);
  static void on_composited_changed(GdkScreen* screen, gpointer self);
  Status alive() const;
  void paint_transparent_areas(GdkScreen* screen);
  void tell_page_compositing(bool composited);
  void take_focus();
  void hold_size(int width, int height);
  std::optional<GdkRectangle> frame_rectangle() const;
  GtkWidget* build_menu_bar(const std::vector<MenuEntry>& entries);
  void change_zoom(double zoom);

  GtkPlatform& platform_;
  std::string label_;
  BridgeWorld bridge_;
  bool resizable_ = true;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  // The user-level style sheets that the page's scripts set as they go (set_user_style_sheet).
  UserStyleSheets run_time_sheets_;
  std::function<void(Window&, const PageLoad&)> on_page_load_;
  std::function<bool(Window&, const std::string&)> accept_page_;
  std::function<void(Window&, const std::string&)> on_menu_;
  std::function<void(Window&, const std::string&)> on_frames_message_;
  GdkWindowState state_ = GdkWindowState(0);
  // The press of a pointer button on the page that has not been let go yet, as far as the window has
  // seen: a window move starts from it, with its own time stamp and place.
  struct HeldPress {
    guint button = 0;
    guint32 time = 0;
    int root_x = 0;
    int root_y = 0;
  };
  std::optional<HeldPress> held_press_;
  bool destroyed_ = false;
  // The web process that holds the window's page, as its module last reported it (0: not known).
  int web_process_id_ = 0;
  // The page taken out of the window while the window shows a notice in its place (held until the
  // window goes), and that notice.
  GtkWidget* page_taken_out_ = nullptr;
  GtkWidget* notice_ = nullptr;
  // A transparent window follows its screen's compositing: see paint_transparent_areas.
  GdkScreen* screen_ = nullptr;
  gulong composited_handler_ = 0;
  // The document-start script that gives the page the screen's compositing; replaced on a change.
  WebKitUserScript* compositing_script_ = nullptr;
};

}  // namespace tarvik::platform::gtk
