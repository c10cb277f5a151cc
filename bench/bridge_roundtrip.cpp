// Benchmark: command round trips through the program's bridge (page API → script message handler
// with reply → dispatcher → answer) against a bare script message handler that answers at once.
// The bare handler is registered next to the bridge in the same webview, so one page in one web
// process calls both, and the two take turns in short batches (alternating which goes first): the
// load of a shared machine then falls on both alike, and the difference left is the bridge's own.
// Each round makes `calls` sequential calls on each side, so the page clock's coarse resolution
// does not matter. Prints the time per call of each side (min / median over the rounds) and the
// ratio program/bare: the ratio of the minima and the median of the per-round ratios.
// Usage: bridge_roundtrip [rounds] [calls per side and round]. Run under a display (xvfb-run).
// Prints figures; it is not a test.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "core/startup.hpp"
#include "core/front_end.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "program/command_table.hpp"

namespace {

constexpr const char* kTitle = "bridge round trips";
constexpr int kBatch = 250;
int rounds = 10;
int calls = 5000;

// The page side, in the program's private world where its page API lives: per round, batches of
// kBatch calls on each side in turn, then one report of every round's milliseconds per call.
std::string bench_script() {
  return "if (window.top === window) window.addEventListener('load', async () => {"
         "  const sides = {"
         "    bare: () => window.webkit.messageHandlers.bare.postMessage('x').then(JSON.parse),"
         "    program: () => window.tarvik.invoke('bench_echo'),"
         "  };"
         "  const batch = async (call, count) => {"
         "    const start = performance.now();"
         "    for (let i = 0; i < count; i++) await call();"
         "    return performance.now() - start;"
         "  };"
         "  await batch(sides.bare, 500);"
         "  await batch(sides.program, 500);"
         "  const bare = [], program = [];"
         "  for (let round = 0; round < " +
         std::to_string(rounds) +
         "; round++) {"
         "    let bareMs = 0, programMs = 0;"
         "    for (let done = 0, turn = round; done < " +
         std::to_string(calls) + "; done += " + std::to_string(kBatch) +
         ", turn++) {"
         "      const count = Math.min(" +
         std::to_string(kBatch) + ", " + std::to_string(calls) +
         " - done);"
         "      if (turn % 2) { bareMs += await batch(sides.bare, count); programMs += await batch(sides.program, "
         "count); }"
         "      else { programMs += await batch(sides.program, count); bareMs += await batch(sides.bare, count); }"
         "    }"
         "    bare.push(bareMs / " +
         std::to_string(calls) +
         ");"
         "    program.push(programMs / " +
         std::to_string(calls) +
         ");"
         "  }"
         "  window.tarvik.invoke('bench_report', {bare, program});"
         "});";
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figures {
  double min;
  double median;
};

Figures print_side(const char* name, const std::vector<double>& ms) {
  const Figures figures{*std::min_element(ms.begin(), ms.end()), median_of(ms)};
  std::printf("%-34s %zu rounds of %d calls: %.4f / %.4f ms per call (min / median)\n", name, ms.size(), calls,
              figures.min, figures.median);
  return figures;
}

std::vector<double> numbers(const tarvik::Json& list) {
  std::vector<double> out;
  if (list.is_array())
    for (const auto& v : list) out.push_back(v.is_number() ? v.get<double>() : 0.0);
  return out;
}

// The bare handler: answers every message with the same text at once.
gboolean answer_bare(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":true}");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

// Registers the bare handler in the private world of the bench window's webview, before its page
// has loaded.
bool add_bare_handler() {
  GList* toplevels = gtk_window_list_toplevels();
  WebKitWebView* view = nullptr;
  for (GList* item = toplevels; item && !view; item = item->next) {
    const char* title = gtk_window_get_title(GTK_WINDOW(item->data));
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    if (title && std::string(title) == kTitle && child && WEBKIT_IS_WEB_VIEW(child)) view = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(toplevels);
  if (!view) return false;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare",
                                                                         tarvik::platform::gtk::kPrivateWorld);
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(answer_bare), nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
  if (argc > 2) calls = std::max(kBatch, std::atoi(argv[2]));

  static tarvik::SharedState state;
  auto context = tarvik::build_context_on_big_stack();
  if (!context) return 1;
  static tarvik::Workers workers(2);
  tarvik::platform::gtk::GtkPlatform platform(tarvik::front_end_of(*context), &argc, &argv);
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
                 const auto bare_ms = numbers(call.args["bare"]);
                 const auto program_ms = numbers(call.args["program"]);
                 if (bare_ms.empty() || bare_ms.size() != program_ms.size()) {
                   std::fprintf(stderr, "[bench] the page reported no rounds\n");
                   platform.request_exit(1);
                   return tarvik::Json(nullptr);
                 }
                 const Figures bare = print_side("bare script message handler", bare_ms);
                 const Figures program = print_side("program bridge (window.tarvik)", program_ms);
                 std::vector<double> paired;
                 for (size_t i = 0; i < bare_ms.size(); ++i) paired.push_back(program_ms[i] / bare_ms[i]);
                 std::printf("ratio program/bare: %.2f / %.2f (ratio of the minima / median of the per-round ratios)\n",
                             program.min / bare.min, median_of(paired));
                 std::fflush(stdout);
                 platform.request_exit(0);
                 return tarvik::Json(nullptr);
               });
  platform.set_handlers(
      {[&](tarvik::platform::BridgeCall call) { tarvik::handle_bridge_call(app, commands, std::move(call)); },
       {},
       [&]() {
         tarvik::platform::WindowOptions options;
         options.label = "bench";
         options.title = kTitle;
         options.bridge = tarvik::platform::BridgeWorld::Private;
         options.context = tarvik::platform::WebContextKind::App;
         options.scripts.push_back({bench_script(), false, false});
         // A page of the program's own origin that does nothing by itself.
         options.url = "tarvik://app/stats-loading.html";
         if (!platform.create_window(options) || !add_bare_handler()) {
           std::fprintf(stderr, "[bench] the bench window could not be opened\n");
           platform.request_exit(1);
         }
       }});
  int code = platform.run();
  std::fflush(nullptr);
  _exit(code);
}
