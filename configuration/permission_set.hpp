#pragma once
// Which of the shell's built-in operations a page may call. Program commands are not checked
// here: the command gate guards them. Every granted operation is granted to pages at the app
// origin in every window (the pattern list includes "*") and to no other page.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::config {

// Full names carry this prefix, then the family, "|", the operation: "plugin:window|minimize".
inline constexpr std::string_view kBuiltinPrefix = "plugin:";

struct GrantEntry {
  bool local_origin = true;  // the calling page must be at the app origin
  std::vector<std::string> window_patterns;
};

class PermissionAuthority {
 public:
  // Whether a call of `full_name` from a page in window `window_label` is allowed.
  bool allows(std::string_view full_name, std::string_view window_label, bool page_at_app_origin) const;
  size_t granted_count() const { return allowed_.size(); }
  std::vector<std::string> granted_names() const;

 private:
  friend PermissionAuthority build_permission_authority();
  std::map<std::string, std::vector<GrantEntry>, std::less<>> allowed_;
  std::map<std::string, std::vector<GrantEntry>, std::less<>> denied_;
};

PermissionAuthority build_permission_authority();

// Glob over the whole label: '*' matches any run of characters, all else matches itself.
bool glob_matches(std::string_view pattern, std::string_view text);

// The refusal text the page receives: "Command {full name} not allowed by ACL".
std::string acl_refusal(std::string_view full_name);

}  // namespace tarvik::config
