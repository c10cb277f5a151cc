// Test program: the real program (the same `run_program` as the process entry: start-up, sign-in
// window, command table, close policy, zoom keys) with one addition, a command inlet on standard input, so that a
// real-window test can call a command as one of the program's own windows would when that window's page cannot yet make
// the call itself.
//
// Each input line is a JSON object {"id": N, "as": "<window label>", "command": "<name>", "args": {}}.
// The call goes through the real dispatcher and gate with the named window as caller and that
// window's current address as the caller's page, exactly as a bridge call from that page would.
// Each answer is one output line: {"id": N, "ok": true, "value": ...} or {"id": N, "ok": false,
// "error": "<text>"}. Usage: command_inlet_probe (under a display, with TARVIK_RESOURCE_DIR set).
//
// A line {"id": N, "open": {"label": "...", "path": "/page.html?query", "title": "...", "width": W,
// "height": H, "x": X, "y": Y}} opens one of the program's own pages in a frameless, transparent, always-on-top
// overlay window under the given label: how a test shows the commentary window, which no part of
// the program opens.
//
// A line {"id": N, "peers": "<window label>"} answers the labels of the windows whose pages run in
// that window's web process, itself included, as the program grouped them: how a test knows that
// two game windows share a process before one of them stops answering.
//
// A line {"id": N, "process": "<window label>"} answers the id of the web process that runs that
// window's page, as the process told it, or null while it has not: how a test finds a process by
// the pages it holds.
//
// A line {"id": N, "watch": "longest"} answers the most that the pages of a web process held it, and
// that it ran, before it answered the program's question, in milliseconds, while none of its pages
// was loading and while one was: {"loaded": {"held_ms", "ran_ms"}, "loading": {...}}.
//
// TARVIK_PROBE_MOMENTUM_REVEAL_MS, when set, replaces the time after which the program shows a
// momentum dashboard that is still hidden: a test that sets it long knows that a dashboard which
// shows was shown by its page's report.
#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "app/run_program.hpp"
#include "core/web_process_watch.hpp"
#include "base/web_url.hpp"
#include "momentum/momentum_window.hpp"

namespace {

std::mutex output_mutex;

void write_answer(const tarvik::Json& answer) {
  std::lock_guard<std::mutex> lock(output_mutex);
  std::string line = answer.dump(-1, ' ', false, tarvik::Json::error_handler_t::replace);
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

void answer_error(const tarvik::Json& id, const std::string& text) {
  write_answer(tarvik::Json{{"id", id}, {"ok", false}, {"error", text}});
}

struct Inlet {
  tarvik::App* app = nullptr;
  const tarvik::CommandTable* commands = nullptr;
};

// Opens an app page in an overlay window (see the file's head).
void open_overlay_window(Inlet& inlet, const tarvik::Json& id, const tarvik::Json& open) {
  if (!open.is_object() || !open.contains("label") || !open["label"].is_string() || !open.contains("path") ||
      !open["path"].is_string())
    return answer_error(id, "'open' needs 'label' and 'path' texts");
  tarvik::platform::WindowOptions options;
  options.label = open["label"];
  options.url = std::string(tarvik::kAppOriginUrl) + open["path"].get<std::string>();
  options.title = open.value("title", std::string("Tarvik Skelmar"));
  options.width = open.value("width", 340.0);
  options.height = open.value("height", 500.0);
  if (open.contains("x") && open.contains("y"))
    options.position = tarvik::platform::Position{open.value("x", 0), open.value("y", 0)};
  options.decorations = false;
  options.transparent = true;
  options.always_on_top = true;
  options.identity = tarvik::platform::Identity::Overlay;
  options.bridge = tarvik::platform::BridgeWorld::AppPage;
  options.context = tarvik::platform::WebContextKind::App;
  // Drawn as the program draws its overlay windows (the odds window shows the same page): in
  // software, without a graphics context of its own.
  options.gpu_compositing = false;
  auto window = inlet.app->platform.create_window(options);
  if (!window) return answer_error(id, window.error());
  write_answer(tarvik::Json{{"id", id}, {"ok", true}, {"value", nullptr}});
}

// Answers the labels of the windows that share the web process of the window `label`.
void answer_web_process_peers(Inlet& inlet, const tarvik::Json& id, const tarvik::Json& label) {
  if (!label.is_string()) return answer_error(id, "'peers' needs a window label");
  auto window = inlet.app->platform.find_window(label.get<std::string>());
  if (!window) return answer_error(id, "no window '" + label.get<std::string>() + "'");
  write_answer(tarvik::Json{{"id", id}, {"ok", true}, {"value", window->web_process_peers()}});
}

// Answers the id of the web process that runs the page of the window `label`, or null.
void answer_web_process_id(Inlet& inlet, const tarvik::Json& id, const tarvik::Json& label) {
  if (!label.is_string()) return answer_error(id, "'process' needs a window label");
  auto window = inlet.app->platform.find_window(label.get<std::string>());
  if (!window) return answer_error(id, "no window '" + label.get<std::string>() + "'");
  const auto run = window->web_process_run();
  write_answer(tarvik::Json{{"id", id}, {"ok", true}, {"value", run ? tarvik::Json(run->process) : tarvik::Json()}});
}

// Answers the web-process watch's longest answered questions.
void answer_watch_longest(Inlet& inlet, const tarvik::Json& id) {
  const auto& watch = inlet.app->state.get<tarvik::WebProcessWatch>();
  const auto figures = [&watch](bool loading) {
    const auto& longest = watch.longest_answered(loading);
    const auto ms = [](std::chrono::nanoseconds time) {
      return std::chrono::duration<double, std::milli>(time).count();
    };
    return tarvik::Json{{"held_ms", ms(longest.held)}, {"ran_ms", ms(longest.ran)}};
  };
  write_answer(
      tarvik::Json{{"id", id}, {"ok", true}, {"value", {{"loaded", figures(false)}, {"loading", figures(true)}}}});
}

// Runs one input line on the event-loop thread, where bridge calls arrive in the program.
void run_line(Inlet& inlet, const std::string& line) {
  auto request = tarvik::Json::parse(line, nullptr, false);
  if (!request.is_object()) return answer_error(nullptr, "the line is not a JSON object");
  tarvik::Json id = request.value("id", tarvik::Json(nullptr));
  if (request.contains("open")) return open_overlay_window(inlet, id, request["open"]);
  if (request.contains("peers")) return answer_web_process_peers(inlet, id, request["peers"]);
  if (request.contains("process")) return answer_web_process_id(inlet, id, request["process"]);
  if (request.contains("watch")) return answer_watch_longest(inlet, id);
  if (!request.contains("as") || !request["as"].is_string() || !request.contains("command") ||
      !request["command"].is_string())
    return answer_error(id, "the line needs 'as' and 'command' texts");
  std::string label = request["as"];
  auto window = inlet.app->platform.find_window(label);
  if (!window) return answer_error(id, "no window '" + label + "'");

  tarvik::platform::BridgeCall call;
  call.name = request["command"];
  call.args = request.contains("args") ? request["args"] : tarvik::Json::object();
  call.caller.label = label;
  call.caller.url = window->url();
  call.respond = [id](tarvik::Result<tarvik::Json> result) {
    if (result)
      write_answer(tarvik::Json{{"id", id}, {"ok", true}, {"value", *result}});
    else
      answer_error(id, result.error());
  };
  tarvik::handle_bridge_call(*inlet.app, *inlet.commands, std::move(call));
}

gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  auto& inlet = *static_cast<Inlet*>(data);
  if (condition & G_IO_IN) {
    gchar* text = nullptr;
    gsize length = 0;
    GIOStatus status = g_io_channel_read_line(channel, &text, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_NORMAL && text) {
      std::string line(text, length);
      g_free(text);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (!line.empty()) run_line(inlet, line);
      return G_SOURCE_CONTINUE;
    }
    g_free(text);
    if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
  }
  // End of input: the program goes on running until its windows end it.
  return G_SOURCE_REMOVE;
}

// Listens to standard input once the program's start-up windows are set up.
void add_inlet(tarvik::App& app, const tarvik::CommandTable& commands) {
  static Inlet inlet;
  inlet.app = &app;
  inlet.commands = &commands;
  GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, &inlet);
  g_io_channel_unref(input);
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* reveal = std::getenv("TARVIK_PROBE_MOMENTUM_REVEAL_MS"))
    tarvik::momentum::momentum_delays().reveal = std::chrono::milliseconds(std::strtoll(reveal, nullptr, 10));
  int code = tarvik::run_program(argc, argv, {add_inlet});
  std::fflush(nullptr);
  _exit(code);
}
