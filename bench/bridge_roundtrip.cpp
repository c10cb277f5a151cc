// Benchmark: command round trips through the program's bridge (page API → script message handler
// with reply → dispatcher → answer) against a bare script message handler that answers at once.
// Both webviews live in this one process and take turns: each pair of rounds runs one round of
// sequential calls on each side, in alternating order, so that the load of a shared machine falls
// on both sides alike. A round is long enough (thousands of calls) that the page clock's coarse
// resolution does not matter. Prints the time per call of each side (min / median over the rounds)
// and the ratio program/bare: the ratio of the minima and the median of the per-pair ratios.
// Usage: bridge_roundtrip [pairs of rounds] [calls per round]. Run under a display (xvfb-run).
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
#include "platform/gtk/gtk_platform.hpp"
#include "program/command_table.hpp"

namespace {

int pairs = 10;
int calls = 5000;

// The page side of one bench webview: `benchRound()` times `calls` sequential calls of `call` and
// hands the milliseconds per call to `report(ms)`; after a warm-up the page says `ready()`.
std::string round_script(const std::string& call, const std::string& report, const std::string& ready) {
  return "(async () => {"
         "  const call = () => " + call + ";"
         "  window.benchRound = async () => {"
         "    const start = performance.now();"
         "    for (let i = 0; i < " + std::to_string(calls) + "; i++) await call();"
         "    " + report + "((performance.now() - start) / " + std::to_string(calls) + ");"
         "  };"
         "  for (let i = 0; i < 500; i++) await call();"
         "  " + ready + ";"
         "})();";
}

struct Figures {
  double min;
  double median;
};

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Figures print_side(const char* name, const std::vector<double>& ms) {
  const Figures figures{*std::min_element(ms.begin(), ms.end()), median_of(ms)};
  std::printf("%-34s %zu rounds of %d calls: %.4f / %.4f ms per call (min / median)\n", name, ms.size(), calls,
              figures.min, figures.median);
  return figures;
}

// Takes turns between the two sides once both pages are warm, and prints the figures at the end.
class Driver {
 public:
  explicit Driver(tarvik::platform::Platform& platform) : platform_(platform) {
    for (int pair = 0; pair < pairs; ++pair) {
      order_.push_back(pair % 2 == 1);
      order_.push_back(pair % 2 == 0);
    }
  }

  void set_bare_view(WebKitWebView* view) { bare_view_ = view; }

  void side_ready() {
    if (++ready_ == 2) next();
  }

  void round_done(bool program, double ms_per_call) {
    (program ? program_ : bare_).push_back(ms_per_call);
    next();
  }

 private:
  void next() {
    if (step_ == order_.size()) {
      finish();
      return;
    }
    const std::string start = "window.benchRound(); undefined;";
    if (order_[step_++]) {
      if (auto window = platform_.find_window("bench")) (void)window->evaluate_private_script(start);
    } else {
      webkit_web_view_evaluate_javascript(bare_view_, start.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
  }

  void finish() {
    const Figures bare = print_side("bare script message handler", bare_);
    const Figures program = print_side("program bridge (window.tarvik)", program_);
    std::vector<double> paired;
    for (size_t i = 0; i < bare_.size() && i < program_.size(); ++i) paired.push_back(program_[i] / bare_[i]);
    std::printf("ratio program/bare: %.2f / %.2f (ratio of the minima / median of the paired rounds)\n",
                program.min / bare.min, median_of(paired));
    std::fflush(stdout);
    platform_.request_exit(0);
  }

  tarvik::platform::Platform& platform_;
  WebKitWebView* bare_view_ = nullptr;
  std::vector<bool> order_;  // true: the program's round
  size_t step_ = 0;
  int ready_ = 0;
  std::vector<double> bare_;
  std::vector<double> program_;
};

// The bare side: one webview with a handler that answers every call with the same string; its
// page reports with objects, which the calls never send.
WebKitWebView* open_bare_view(Driver& driver) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bare",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) -> gboolean {
                     auto* driver = static_cast<Driver*>(data);
                     if (jsc_value_is_object(value)) {
                       JSCValue* ms = jsc_value_object_get_property(value, "ms");
                       if (jsc_value_is_number(ms))
                         driver->round_done(false, jsc_value_to_double(ms));
                       else
                         driver->side_ready();
                       g_object_unref(ms);
                     }
                     JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":true}");
                     webkit_script_message_reply_return_value(reply, answer);
                     g_object_unref(answer);
                     return TRUE;
                   }),
                   &driver);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  const std::string post = "window.webkit.messageHandlers.bare.postMessage";
  std::string page = "<!doctype html><script>" +
                     round_script(post + "('x').then(JSON.parse)", "((ms) => " + post + "({ms}))",
                                  post + "({ready: true})") +
                     "</script>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "http://127.0.0.1/");
  return WEBKIT_WEB_VIEW(view);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc > 1) pairs = std::max(1, std::atoi(argv[1]));
  if (argc > 2) calls = std::max(100, std::atoi(argv[2]));

  static tarvik::SharedState state;
  auto context = tarvik::build_context_on_big_stack();
  if (!context) return 1;
  static tarvik::Workers workers(2);
  tarvik::platform::gtk::GtkPlatform platform(*context, &argc, &argv);
  tarvik::App app{platform, *context, state, workers};
  static tarvik::ProgramServices services(workers);
  static Driver driver(platform);
  auto commands = tarvik::build_command_table(services);
  // A command that answers at once, so the figure is the bridge and dispatcher alone.
  commands.add("bench_echo", tarvik::CommandKind::Sync,
               [](tarvik::App&, const tarvik::platform::BridgeCall&) -> tarvik::Result<tarvik::Json> {
                 return tarvik::Json("ok");
               });
  commands.add("bench_ready", tarvik::CommandKind::Sync,
               [](tarvik::App&, const tarvik::platform::BridgeCall&) -> tarvik::Result<tarvik::Json> {
                 driver.side_ready();
                 return tarvik::Json(nullptr);
               });
  commands.add("bench_report", tarvik::CommandKind::Sync,
               [](tarvik::App&, const tarvik::platform::BridgeCall& call) -> tarvik::Result<tarvik::Json> {
                 driver.round_done(true, call.args.value("ms", 0.0));
                 return tarvik::Json(nullptr);
               });
  platform.set_handlers({[&](tarvik::platform::BridgeCall call) {
                           tarvik::handle_bridge_call(app, commands, std::move(call));
                         },
                         {},
                         [&]() {
                           driver.set_bare_view(open_bare_view(driver));
                           tarvik::platform::WindowOptions options;
                           options.label = "bench";
                           options.bridge = tarvik::platform::BridgeWorld::Private;
                           options.context = tarvik::platform::WebContextKind::App;
                           options.scripts.push_back(
                               {"if (window.top === window) window.addEventListener('load', () => { " +
                                    round_script("window.tarvik.invoke('bench_echo')",
                                                 "((ms) => window.tarvik.invoke('bench_report', {ms}))",
                                                 "window.tarvik.invoke('bench_ready')") +
                                    " });",
                                false, false});
                           // A page of the program's own origin that does nothing by itself, like
                           // the bare side's page, so the figure is the bridge alone.
                           options.url = "tarvik://app/stats-loading.html";
                           (void)platform.create_window(options);
                         }});
  int code = platform.run();
  std::fflush(nullptr);
  _exit(code);
}
