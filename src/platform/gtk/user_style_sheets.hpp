#pragma once
// The user-level style sheets that a window's page scripts set as they go, in places: the engine
// ranks user style sheets in the order they were added to the window's content manager, so a sheet
// set anew is added again together with those in the places after it, and keeps its rank. A sheet
// added to the content manager applies to the page already shown.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace tarvik::platform::gtk {

class UserStyleSheets {
 public:
  UserStyleSheets() = default;
  UserStyleSheets(const UserStyleSheets&) = delete;
  UserStyleSheets& operator=(const UserStyleSheets&) = delete;
  ~UserStyleSheets();

  // Sets the text of the sheet in place `slot` of the window's content manager `content` (held by
  // the window for as long as this); an empty text leaves the place empty.
  void set(WebKitUserContentManager* content, std::size_t slot, const std::string& text);

 private:
  std::vector<WebKitUserStyleSheet*> sheets_;
};

}  // namespace tarvik::platform::gtk
