/* Benchmark companion: one WebKitGTK view set up as a game window shows its page, for figures of the
 * card taken in the program's engine rather than in Chromium. The window is 360 x 640, frameless and
 * transparent, drawn in software as game windows are on a screen without a compositor; the scripts
 * given are injected into the top frame at document start (in the page's own world: the benchmark
 * times them from there), and the style sheet given is a user-level sheet of the window, as the
 * card's whole sheet is in the program.
 *
 * The card's later sheets reach the user level as in the program: the page posts
 * {"slot": n, "text": "..."} as JSON text to the message handler "cardSheet"
 * (window.webkit.messageHandlers.cardSheet.postMessage), which sets the user-level sheet in that
 * place, the first sheet being place 0; the engine ranks them in the order of their places.
 * Usage: card_webkit_view <url> [--sheet FILE] [--script FILE]... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#define MAX_SHEETS 16

static WebKitUserContentManager* content;
static WebKitUserStyleSheet* sheets[MAX_SHEETS];

/* Sets the sheet in `slot`: the sheets from that place on leave the content manager and come back
 * in their order after the new one, so that every sheet keeps its rank. */
static void set_sheet(int slot, const char* text) {
  if (slot < 0 || slot >= MAX_SHEETS) return;
  for (int i = slot; i < MAX_SHEETS; ++i)
    if (sheets[i]) webkit_user_content_manager_remove_style_sheet(content, sheets[i]);
  if (sheets[slot]) webkit_user_style_sheet_unref(sheets[slot]);
  sheets[slot] = text[0] == '\0' ? NULL
                                 : webkit_user_style_sheet_new(text, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                               WEBKIT_USER_STYLE_LEVEL_USER, NULL, NULL);
  for (int i = slot; i < MAX_SHEETS; ++i)
    if (sheets[i]) webkit_user_content_manager_add_style_sheet(content, sheets[i]);
}

static void on_card_sheet(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
  (void)manager;
  (void)data;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!jsc_value_is_string(message)) return;
  char* json = jsc_value_to_string(message);
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* parsed = jsc_value_new_from_json(context, json);
  g_free(json);
  if (!parsed || !jsc_value_is_object(parsed)) {
    if (parsed) g_object_unref(parsed);
    return;
  }
  JSCValue* slot = jsc_value_object_get_property(parsed, "slot");
  JSCValue* text = jsc_value_object_get_property(parsed, "text");
  if (jsc_value_is_number(slot) && jsc_value_is_string(text)) {
    char* value = jsc_value_to_string(text);
    set_sheet(jsc_value_to_int32(slot), value);
    g_free(value);
  }
  g_object_unref(slot);
  g_object_unref(text);
  g_object_unref(parsed);
}

static char* read_file(const char* path) {
  char* text = NULL;
  GError* error = NULL;
  if (!g_file_get_contents(path, &text, NULL, &error)) {
    fprintf(stderr, "[bench] cannot read %s: %s\n", path, error->message);
    g_error_free(error);
    exit(2);
  }
  return text;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "cardSheet");
  g_signal_connect(content, "script-message-received::cardSheet", G_CALLBACK(on_card_sheet), NULL);
  for (int i = 2; i < argc; ++i) {
    if (i + 1 >= argc) return 2;
    char* text = read_file(argv[i + 1]);
    if (strcmp(argv[i], "--sheet") == 0) {
      set_sheet(0, text);
    } else if (strcmp(argv[i], "--script") == 0) {
      WebKitUserScript* script = webkit_user_script_new(text, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    } else {
      return 2;
    }
    g_free(text);
    ++i;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Card view");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 360, 640);
  GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
  if (visual) gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, NULL));
  GdkRGBA clear = {0, 0, 0, 0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
