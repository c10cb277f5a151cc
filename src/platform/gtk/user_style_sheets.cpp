#include "platform/gtk/user_style_sheets.hpp"

namespace tarvik::platform::gtk {

UserStyleSheets::~UserStyleSheets() {
  for (WebKitUserStyleSheet* sheet : sheets_)
    if (sheet) webkit_user_style_sheet_unref(sheet);
}

void UserStyleSheets::set(WebKitUserContentManager* content, std::size_t slot, const std::string& text) {
  if (slot >= sheets_.size()) sheets_.resize(slot + 1, nullptr);
  // The sheets from this place on leave the content manager, and come back in their order after the
  // new one: the ones before keep their rank, and so does every sheet after.
  for (std::size_t i = slot; i < sheets_.size(); ++i)
    if (sheets_[i]) webkit_user_content_manager_remove_style_sheet(content, sheets_[i]);
  if (sheets_[slot]) webkit_user_style_sheet_unref(sheets_[slot]);
  sheets_[slot] = text.empty() ? nullptr
                               : webkit_user_style_sheet_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  for (std::size_t i = slot; i < sheets_.size(); ++i)
    if (sheets_[i]) webkit_user_content_manager_add_style_sheet(content, sheets_[i]);
}

}  // namespace tarvik::platform::gtk
