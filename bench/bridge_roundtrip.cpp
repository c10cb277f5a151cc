// Benchmark: command round trips through the program's bridge (page API → script message handler
// with reply → dispatcher → answer) against a bare script message handler that answers at once.
// Each side runs several rounds of 10,000 sequential calls from a page (so the page clock's coarse
// resolution does not matter) and prints the time per call, min and median over the rounds, and
// the ratio program/bare. Run under a display (xvfb-run). Prints figures; it is not a test.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "program/command_table.hpp"
#include "core/startup.hpp"
#include "platform/gtk/gtk_platform.hpp"

namespace {

constexpr int kCalls = 10000;
constexpr int kRounds = 5;

// Times kRounds rounds of kCalls sequential calls of `call` and hands the milliseconds per call of
// each round to `report(list)`.
std::string timing_script(const std::string& call, const std::string& report) {
  return "(async () => {"
         "  const perCall = [];"
         "  for (let i = 0; i < 200; i++) await " + call + ";"  // warm-up
         "  for (let round = 0; round < " + std::to_string(kRounds) + "; round++) {"
         "    const start = performance.now();"
         "    for (let i = 0; i < " + std::to_string(kCalls) + "; i++) await " + call + ";"
         "    perCall.push((performance.now() - start) / " + std::to_string(kCalls) + ");"
         "  }"
         "  " + report + "(perCall);"
         "})();";
}

struct Figures {
  double min;
  double median;
};

Figures print_figures(const char* name, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const Figures figures{ms.front(), ms[ms.size() / 2]};
  std::printf("%-34s %d rounds of %d calls: %.4f / %.4f ms per call (min / median)\n", name, kRounds, kCalls,
              figures.min, figures.median);
  std::fflush(stdout);
  return figures;
}

std::vector<double> parse_times(const nlohmann::json& list) {
  std::vector<double> out;
  for (const auto& v : list) out.push_back(v.get<double>());
  return out;
}

// The bare side: one webview with a handler that answers every message with the same string.
std::vector<double> run_bare() {
  static std::vector<double> result;
  static GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bare",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer) -> gboolean {
                     if (jsc_value_is_array(value)) {
                       char* text = jsc_value_to_json(value, 0);
                       result = parse_times(nlohmann::json::parse(text));
                       g_free(text);
                       g_main_loop_quit(loop);
                     }
                     JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":true}");
                     webkit_script_message_reply_return_value(reply, answer);
                     g_object_unref(answer);
                     return TRUE;
                   }),
                   nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  std::string page = "<!doctype html><script>" + timing_script("window.webkit.messageHandlers.bare.postMessage('x').then(JSON.parse)",
                                 "window.webkit.messageHandlers.bare.postMessage") + "</script>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "http://127.0.0.1/");
  g_main_loop_run(loop);
  gtk_widget_destroy(window);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  static Figures bare = print_figures("bare script message handler", run_bare());

  static tarvik::SharedState state;
  auto context = tarvik::build_context_on_big_stack();
  if (!context) return 1;
  static tarvik::Workers workers(2);
  tarvik::platform::gtk::GtkPlatform platform(*context, &argc, &argv);
  tarvik::App app{platform, *context, state, workers};
  static tarvik::ProgramServices services(workers);
  auto commands = tarvik::build_command_table(services);
  // A command that answers at once, so the figure is the bridge and dispatcher alone.
  commands.add("bench_echo", tarvik::CommandKind::Sync,
               [](tarvik::App&, const tarvik::platform::BridgeCall&) -> tarvik::Result<tarvik::Json> {
                 return tarvik::Json("ok");
               });
  commands.add("bench_report", tarvik::CommandKind::Sync,
               [&](tarvik::App&, const tarvik::platform::BridgeCall& call) -> tarvik::Result<tarvik::Json> {
                 const Figures program = print_figures("program bridge (window.tarvik)", parse_times(call.args["times"]));
                 std::printf("ratio program/bare: %.2f / %.2f (min / median)\n", program.min / bare.min,
                             program.median / bare.median);
                 platform.request_exit(0);
                 return tarvik::Json(nullptr);
               });
  platform.set_handlers({[&](tarvik::platform::BridgeCall call) {
                           tarvik::handle_bridge_call(app, commands, std::move(call));
                         },
                         {},
                         [&]() {
                           tarvik::platform::WindowOptions options;
                           options.label = "bench";
                           options.bridge = tarvik::platform::BridgeWorld::Private;
                           options.context = tarvik::platform::WebContextKind::App;
                           options.scripts.push_back(
                               {"if (window.top === window) window.addEventListener('load', () => { " +
                                    timing_script("window.tarvik.invoke('bench_echo')",
                                                  "((times) => window.tarvik.invoke('bench_report', {times}))") +
                                    " });",
                                false, false});
                           options.url = "tarvik://app/index.html";
                           (void)platform.create_window(options);
                         }});
  int code = platform.run();
  std::fflush(nullptr);
  _exit(code);
}
