/*
 * Decides whether a calling webview may run a command, from its label, the origin of its page and,
 * for some commands, the window it targets. The strict check needs both a listed label and the app
 * origin; the own-window check accepts either the app origin or a matching label. The other checks
 * build on these or on the label alone. A refusal is logged and answered with one fixed error
 * text.
 */
#include "core/gate.hpp"

#include <string>

#include "base/diagnostics.hpp"
#include "base/web_url.hpp"

namespace tarvik {

bool label_matches(std::string_view pattern, std::string_view label) {
  // "game-*" matches "game-7" and also the bare "game-"; a lone "*" matches every label.
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return label.substr(0, pattern.size()) == pattern;
  }
  return pattern == label;
}

Status ensure_allowed(const platform::Caller& caller, std::string_view guard_name,
                      std::span<const std::string_view> allow_list) {
  // Without a readable, parsable URL the origin cannot be judged, so the call ends with that error
  // even if the label would match.
  if (!caller.url) return caller.url.take_error();
  ASSIGN_OR_RETURN(auto url, parse_web_url(*caller.url));

  bool matched = false;
  for (auto pattern : allow_list) {
    if (label_matches(pattern, caller.label)) {
      matched = true;
      break;
    }
  }
  // Both conditions are needed: a listed window that has moved to an outside page is refused.
  if (matched && is_app_origin(url)) return {};

  diag::line("[guard] " + std::string(guard_name) + " refused for webview '" + caller.label + "' at " +
             serialize_origin(url));
  return make_error(kNotAllowed);
}

bool caller_at_app_origin(const platform::Caller& caller) {
  if (!caller.url) return false;
  auto url = parse_web_url(*caller.url);
  return url && is_app_origin(*url);
}

Status ensure_own_window(const platform::Caller& caller, std::string_view guard_name, std::string_view target_label) {
  // The label alone is enough for a window acting on itself, so an unreadable URL does not stop
  // it. The URL is parsed again below only to name the origin in the log.
  if (caller_at_app_origin(caller) || caller.label == target_label) return {};
  std::string origin = "(unknown)";
  if (caller.url) {
    if (auto url = parse_web_url(*caller.url)) origin = serialize_origin(*url);
  }
  diag::line("[guard] " + std::string(guard_name) + " refused for webview '" + caller.label + "' at " + origin);
  return make_error(kNotAllowed);
}

Status ensure_game_window(const platform::Caller& caller, std::string_view guard_name) {
  if (label_matches("game-*", caller.label)) return {};
  diag::line("[guard] " + std::string(guard_name) + " refused for webview '" + caller.label + "'");
  return make_error(kNotAllowed);
}

Status ensure_window_target(const platform::Caller& caller, std::string_view guard_name,
                            std::string_view target_label) {
  // These two windows take the strict check, so that a page from outside shown in one of them
  // cannot act even on its own window.
  if (target_label == "login" || target_label == "main") return ensure_allowed(caller, guard_name, {"main", "login"});
  return ensure_own_window(caller, guard_name, target_label);
}

Status ensure_own_game(const platform::Caller& caller, std::string_view guard_name, long long game_id) {
  // Game 42 is compared with the label "game-42".
  return ensure_own_window(caller, guard_name, "game-" + std::to_string(game_id));
}

}  // namespace tarvik
