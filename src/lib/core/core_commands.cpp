/*
 * Registers three page commands, whose lambdas decode their arguments, answer a decoding error at
 * once and otherwise do the work. Logging and link opening run synchronously, while resizing runs
 * as an asynchronous command and posts the window change to the platform. Link opening and
 * resizing pass a gate check before they act.
 */
#include "core/core_commands.hpp"

#include <cstdio>

#include "base/diagnostics.hpp"
#include "core/gate.hpp"
#include "core/web_link.hpp"
#include "base/web_url.hpp"

namespace tarvik {

std::string page_log_text(std::string_view message) {
  bool truncated = message.size() > kMaxPageLogBytes;
  if (truncated) {
    message = message.substr(0, kMaxPageLogBytes);
    // Do not cut a UTF-8 sequence in half.
    while (!message.empty() && (static_cast<unsigned char>(message.back()) & 0xC0) == 0x80) message.remove_suffix(1);
    // With its continuation bytes gone, a lead byte would stand alone, so it goes too: a tail of
    // E2 82 loses 82 above and E2 here. An ASCII byte at the end stays.
    if (!message.empty() && static_cast<unsigned char>(message.back()) >= 0xC0) message.remove_suffix(1);
  }
  std::string out;
  out.reserve(message.size() + 16);
  for (char c : message) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
      char escaped[8];
      // Byte 0x1B becomes the four characters \x1b, which fit the buffer together with the
      // terminator.
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  // The mark is added after the cut, so it comes on top of the byte limit.
  if (truncated) out += " [truncated]";
  return out;
}

Result<Json> open_url(App& app, const platform::Caller& caller, const std::string& url) {
  RETURN_IF_ERROR(ensure_allowed(caller, "open_url", {"login", "main"}));
  auto parsed = parse_web_link(trim_unicode_whitespace(url));
  if (!parsed) return make_error("Not a valid link.");
  if (parsed->scheme != "http" && parsed->scheme != "https") {
    diag::line("[guard] open_url refused a non-web link (" + parsed->scheme + ")");
    return make_error("Only http and https links can be opened.");
  }
  // Opens the parsed link's own text, not the page's, so that the link that passed the scheme
  // check is the one handed over.
  if (!app.platform.open_uri(parsed->href)) return make_error("IO error");
  return Json(nullptr);
}

void register_core_commands(CommandTable& table) {
  table.add("dbg_log", CommandKind::Sync, [](App&, const platform::BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto msg = args.text("msg");
    if (!args.ok()) return args.error();
    diag::line(page_log_text(msg));
    return Json(nullptr);
  });

  table.add("open_url", CommandKind::Sync, [](App& app, const platform::BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto url = args.text("url");
    if (!args.ok()) return args.error();
    return open_url(app, call.caller, url);
  });

  table.add("set_overlay_window_size", CommandKind::Async,
            [](App& app, const platform::BridgeCall& call) -> Result<Json> {
              Args args(call);
              auto label = args.text("label");
              double width = args.number("width");
              double height = args.number("height");
              if (!args.ok()) return args.error();
              RETURN_IF_ERROR(ensure_window_target(call.caller, "set_overlay_window_size", label));
              // The comparison is false for NaN as well, which then also gives the minimum. A
              // width of 80 becomes 120; 300 stays.
              double w = width > 120 ? width : 120;
              double h = height > 60 ? height : 60;
              // Captures the label instead of a window, because the window may be gone when the
              // task runs; then nothing happens. The answer below means "posted", and a failed
              // resize is only logged.
              app.platform.post([&platform = app.platform, label, w, h]() {
                if (auto window = platform.find_window(label))
                  log_if_error(window->set_inner_size(w, h), "[window] resize the window");
              });
              return Json(nullptr);
            });
}

}  // namespace tarvik
