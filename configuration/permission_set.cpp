/*
 * Decides whether a page may call a built-in operation, from a fixed table of operation names.
 * build_permission_authority() joins each operation with its family into a full name and stores it
 * with a grant that says which windows and which kind of page it covers. allows() looks the called
 * name up and, on a hit, tests the page's origin and its window label against the grant, the label
 * through glob_matches(). A name that is not in the map is refused, so a new operation stays
 * closed until the table lists it.
 */
#include "configuration/permission_set.hpp"

#include <array>

namespace tarvik::config {
namespace {

struct Family {
  std::string_view name;
  std::vector<std::string_view> operations;
};

// The granted built-in operations, by family: 94 in all. Nothing of the updater family.
const std::array<Family, 9>& granted_families() {
  static const std::array<Family, 9> kFamilies{{
      {"app",
       {"bundle_type", "identifier", "name", "version", "shell_version", "register_listener", "remove_listener"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu",
       {"new",
        "create_default",
        "append",
        "prepend",
        "insert",
        "remove",
        "remove_at",
        "items",
        "get",
        "popup",
        "set_as_app_menu",
        "set_as_window_menu",
        "set_as_windows_menu",
        "set_as_help_menu",
        "text",
        "set_text",
        "is_enabled",
        "set_enabled",
        "set_accelerator",
        "is_checked",
        "set_checked",
        "set_icon"}},
      {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
      {"resources", {"close"}},
      {"tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools", "set_webview_zoom"}},
      {"window",
       {"get_all_windows",
        "scale_factor",
        "inner_position",
        "outer_position",
        "inner_size",
        "outer_size",
        "is_fullscreen",
        "is_minimized",
        "is_maximized",
        "is_focused",
        "is_decorated",
        "is_resizable",
        "is_maximizable",
        "is_minimizable",
        "is_closable",
        "is_visible",
        "is_enabled",
        "is_always_on_top",
        "title",
        "theme",
        "current_monitor",
        "primary_monitor",
        "monitor_from_point",
        "available_monitors",
        "cursor_position",
        "internal_toggle_maximize",
        "close",
        "minimize",
        "set_size",
        "start_dragging",
        "toggle_maximize"}},
  }};
  return kFamilies;
}

const std::array<std::string_view, 7> kWindowPatterns{
    "*", "general-stats", "login", "main", "overlay-settings", "prediction-details", "stats-widget"};

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative glob with backtracking to the last '*'.
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  // When a literal fails to match, the last '*' takes in one more character and matching restarts
  // just after it. With "a*b" on "abcb", the 'b' at index 1 matches first, 'c' then fails, `mark`
  // moves to 2 and on to 3, and the last 'b' completes the match.
  while (t < text.size()) {
    // The wildcard is tested before the literal, so a '*' in the text is never taken as the match
    // for the pattern's '*'.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern characters left over mean the text was too short: "main" does not match "mai".
  return p == pattern.size();
}

PermissionAuthority build_permission_authority() {
  PermissionAuthority authority;
  GrantEntry entry;
  entry.local_origin = true;
  entry.window_patterns.assign(kWindowPatterns.begin(), kWindowPatterns.end());
  // emplace keeps the first entry of a key, so an operation listed twice in one family would count
  // once in granted_count().
  for (const auto& family : granted_families())
    for (auto op : family.operations)
      authority.allowed_.emplace(std::string(kBuiltinPrefix) + std::string(family.name) + "|" + std::string(op),
                                 std::vector<GrantEntry>{entry});
  return authority;
}

bool PermissionAuthority::allows(std::string_view full_name, std::string_view window_label,
                                 bool page_at_app_origin) const {
  // A denial is looked up first and wins over any grant of the same name.
  if (denied_.find(full_name) != denied_.end()) return false;
  auto it = allowed_.find(full_name);
  if (it == allowed_.end()) return false;
  for (const auto& grant : it->second) {
    // The two flags must be equal: a grant with local_origin false would cover only pages away
    // from the app origin, not both kinds.
    if (grant.local_origin != page_at_app_origin) continue;
    for (const auto& pattern : grant.window_patterns)
      if (glob_matches(pattern, window_label)) return true;
  }
  return false;
}

// The names come out in the map's sorted order, not in the table's.
std::vector<std::string> PermissionAuthority::granted_names() const {
  std::vector<std::string> out;
  for (const auto& [name, entries] : allowed_) out.push_back(name);
  return out;
}

std::string acl_refusal(std::string_view full_name) {
  return "Command " + std::string(full_name) + " not allowed by ACL";
}

}  // namespace tarvik::config
