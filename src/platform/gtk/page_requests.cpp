#include "platform/gtk/page_requests.hpp"

#include <set>

#include "base/diagnostics.hpp"

namespace tarvik::platform::gtk {
namespace {

constexpr const char* kWatchKey = "tarvik-page-requests";

// The kinds of requests, each told once per page load.
enum class Kind { Dialog, File, PointerLock, Download, Credentials, List };

struct RequestWatch {
  std::string label;
  // The kinds the current page asked for and was told about: a page that asks again and again is
  // told once.
  std::set<Kind> told;
};

// What comes after a told request: the same kind is answered in silence until the page is left.
const char* further(Kind kind) {
  switch (kind) {
    case Kind::Dialog: return "further dialogs of this page are answered without a word";
    case Kind::File: return "further choosers of this page are cancelled without a word";
    case Kind::PointerLock: return "further requests of this page are refused without a word";
    case Kind::Download: return "further downloads of this page are cancelled without a word";
    case Kind::Credentials: return "further requests of this page get none without a word";
    case Kind::List: return "further lists of this page are closed without a word";
  }
  return "";
}

RequestWatch* watch_of(WebKitWebView* view) {
  return view ? static_cast<RequestWatch*>(g_object_get_data(G_OBJECT(view), kWatchKey)) : nullptr;
}

void tell(RequestWatch* watch, Kind kind, const std::string& what) {
  if (!watch) {
    diag::line("[window] a page " + what);
    return;
  }
  if (!watch->told.insert(kind).second) return;
  diag::line("[window] the page of '" + watch->label + "' " + what + " (" + further(kind) + ")");
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  RequestWatch* watch = watch_of(view);
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: tell(watch, Kind::Dialog, "showed an alert: dismissed at once"); break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      tell(watch, Kind::Dialog, "asked to confirm: cancelled at once");
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Left without a text, the prompt answers as one the user cancelled.
      tell(watch, Kind::Dialog, "asked for a text: cancelled at once");
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      tell(watch, Kind::Dialog, "asked before it is left: left at once");
      break;
  }
  return TRUE;
}

gboolean on_print(WebKitWebView* view, WebKitPrintOperation*, gpointer) {
  tell(watch_of(view), Kind::Dialog, "asked to print: nothing printed");
  return TRUE;
}

gboolean on_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  webkit_file_chooser_request_cancel(request);
  tell(watch_of(view), Kind::File, "asked to choose a file: cancelled at once");
  return TRUE;
}

// Every other permission a page may ask for is refused by the engine itself when nobody answers; the
// pointer lock alone is granted.
gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return FALSE;
  webkit_permission_request_deny(request);
  tell(watch_of(view), Kind::PointerLock, "asked to lock the pointer: refused");
  return TRUE;
}

gboolean on_option_menu(WebKitWebView* view, WebKitOptionMenu* menu, GdkEvent*, GdkRectangle*, gpointer) {
  webkit_option_menu_close(menu);
  tell(watch_of(view), Kind::List, "opened the list of a choice: closed at once, nothing drawn");
  return TRUE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (RequestWatch* watch = watch_of(view)) watch->told.clear();
}

void forget(gpointer data) { delete static_cast<RequestWatch*>(data); }

}  // namespace

void answer_page_requests(WebKitWebView* view, const std::string& label, bool engine_menus) {
  g_object_set_data_full(G_OBJECT(view), kWatchKey, new RequestWatch{label, {}}, forget);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_file_chooser), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  if (!engine_menus) {
    g_signal_connect(view, "show-option-menu", G_CALLBACK(on_option_menu), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  }
}

void refuse_download(WebKitDownload* download) {
  webkit_download_cancel(download);
  tell(watch_of(webkit_download_get_web_view(download)), Kind::Download,
       "started a download: cancelled before anything was written");
}

void refuse_credentials(WebKitWebView* view, WebKitAuthenticationRequest* request) {
  // Going on without credentials hands the page the refusal itself (cancelling the request would
  // end the load as if the page had never asked).
  webkit_authentication_request_authenticate(request, nullptr);
  tell(watch_of(view), Kind::Credentials,
       std::string("was asked for credentials by ") +
           (webkit_authentication_request_is_for_proxy(request) ? "a proxy" : "a server") + ": none given");
}

}  // namespace tarvik::platform::gtk
