// Test program: a window built on about:blank, as game windows are, and navigated to <url> while its
// about:blank load is under way: at the moment that load starts, before it commits. Prints each page
// load the platform reports for the window as one line on standard output, "load <kind> <url>" (kind:
// started, finished or failed), and runs until it is ended.
// Usage: page_load_probe <url>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "core/front_end.hpp"
#include "core/startup.hpp"
#include "platform/gtk/gtk_platform.hpp"

namespace {

const char* kind_name(tarvik::platform::PageLoad::Kind kind) {
  switch (kind) {
    case tarvik::platform::PageLoad::Kind::Started: return "started";
    case tarvik::platform::PageLoad::Kind::Finished: return "finished";
    case tarvik::platform::PageLoad::Kind::Failed: return "failed";
  }
  return "?";
}

// The first webview inside `widget`.
WebKitWebView* find_web_view(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  WebKitWebView* found = nullptr;
  for (GList* child = children; child && !found; child = child->next) found = find_web_view(GTK_WIDGET(child->data));
  g_list_free(children);
  return found;
}

struct Probe {
  tarvik::platform::WindowPtr window;
  std::string url;
  bool navigated = false;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  if (event != WEBKIT_LOAD_STARTED || probe->navigated) return;
  probe->navigated = true;
  (void)probe->window->navigate(probe->url);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto context = tarvik::build_context_on_big_stack();
  if (!context) return tarvik::kExitFatal;
  int gtk_argc = 1;
  tarvik::platform::gtk::GtkPlatform platform(tarvik::front_end_of(*context), &gtk_argc, &argv);
  static Probe probe;
  probe.url = argv[1];

  tarvik::platform::WindowOptions options;
  options.label = "probe";
  options.url = "about:blank";
  options.title = "probe";
  options.context = tarvik::platform::WebContextKind::GameDirect;
  options.bridge = tarvik::platform::BridgeWorld::Private;
  options.on_page_load = [](tarvik::platform::Window&, const tarvik::platform::PageLoad& load) {
    std::printf("load %s %s\n", kind_name(load.kind), load.url.c_str());
    std::fflush(stdout);
  };

  platform.set_handlers({
      [](tarvik::platform::BridgeCall) {},
      {},
      [&]() {
        auto created = platform.create_window(options);
        if (!created) {
          std::fprintf(stderr, "[probe] %s\n", created.error().c_str());
          platform.request_exit(1);
          return;
        }
        probe.window = *created;
        // The window's load of about:blank has been asked for; it starts once the webview's web
        // process is up, and its start is the moment to navigate.
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* it = toplevels; it; it = it->next) {
          const char* title = gtk_window_get_title(GTK_WINDOW(it->data));
          if (!title || std::string(title) != options.title) continue;
          if (WebKitWebView* view = find_web_view(GTK_WIDGET(it->data)))
            g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &probe);
        }
        g_list_free(toplevels);
      },
  });
  return platform.run();
}
