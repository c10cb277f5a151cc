// Loaded by WebKit into every web process of the program's web contexts. It tells the webview of
// each page that the process holds which process that is, so that the program can read how much
// CPU time the process's main thread runs: a page's own scripts cannot send such a message, and
// WebKit offers no other way to learn a webview's process.
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include "web_process_report.h"

static void on_page_created(WebKitWebExtension* extension, WebKitWebPage* page, gpointer data) {
  (void)extension;
  (void)data;
  WebKitUserMessage* message =
      webkit_user_message_new(TARVIK_WEB_PROCESS_REPORT, g_variant_new_int32((gint32)getpid()));
  webkit_web_page_send_message_to_view(page, message, NULL, NULL, NULL);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
}
