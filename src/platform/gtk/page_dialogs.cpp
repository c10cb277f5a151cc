#include "platform/gtk/page_dialogs.hpp"

#include "base/diagnostics.hpp"

namespace tarvik::platform::gtk {
namespace {

struct DialogWatch {
  std::string label;
  // Whether the current page's first dialog was told: a page that asks again and again is told once.
  bool told = false;
};

void tell(DialogWatch& watch, const std::string& what) {
  if (watch.told) return;
  watch.told = true;
  diag::line("[window] the page of '" + watch.label + "' " + what +
             " (further dialogs of this page are answered without a word)");
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto& watch = *static_cast<DialogWatch*>(data);
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: tell(watch, "showed an alert: dismissed at once"); break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      tell(watch, "asked to confirm: cancelled at once");
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Left without a text, the prompt answers as one the user cancelled.
      tell(watch, "asked for a text: cancelled at once");
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      tell(watch, "asked before it is left: left at once");
      break;
  }
  return TRUE;
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer data) {
  tell(*static_cast<DialogWatch*>(data), "asked to print: nothing printed");
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<DialogWatch*>(data)->told = false;
}

void forget(gpointer data, GClosure*) { delete static_cast<DialogWatch*>(data); }

}  // namespace

void answer_page_dialogs(WebKitWebView* view, const std::string& label) {
  auto* watch = new DialogWatch{label};
  // The watch lives as long as the first handler, which the view drops when it goes.
  g_signal_connect_data(view, "script-dialog", G_CALLBACK(on_script_dialog), watch, forget, GConnectFlags(0));
  g_signal_connect(view, "print", G_CALLBACK(on_print), watch);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), watch);
}

}  // namespace tarvik::platform::gtk
