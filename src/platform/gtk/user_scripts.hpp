#pragma once
// WebKit's script objects for the scripts that windows run at document start. A script marked
// shared is made once per text, world and frame set and handed to every window that asks for it,
// so that WebKit keeps one copy of a resource script however many windows run it (a game window's
// scripts are some 180 KB, held as two-byte text once they contain any character above U+00FF).
#include <webkit2/webkit2.h>

#include <map>
#include <string>
#include <tuple>

namespace tarvik::platform::gtk {

class UserScripts {
 public:
  UserScripts() = default;
  UserScripts(const UserScripts&) = delete;
  UserScripts& operator=(const UserScripts&) = delete;
  ~UserScripts();

  // A new reference to the script object for `source`, injected at document start into the top
  // frame or all frames, in the named script world or (null) the page's own. The caller unrefs it
  // once the window's content manager holds it.
  WebKitUserScript* make(const std::string& source, bool all_frames, const char* world, bool shared);

 private:
  std::map<std::tuple<std::string, bool, std::string>, WebKitUserScript*> shared_;
};

}  // namespace tarvik::platform::gtk
