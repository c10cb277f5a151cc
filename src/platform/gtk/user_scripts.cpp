/*
 * Builds WebKit user scripts for injection at document start and caches the shared ones by text,
 * frame choice and world name. The map keeps one reference to each shared script until the
 * destructor drops it.
 */
#include "platform/gtk/user_scripts.hpp"

namespace tarvik::platform::gtk {

namespace {

WebKitUserScript* new_user_script(const std::string& source, bool all_frames, const char* world) {
  const auto frames = all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  if (world)
    return webkit_user_script_new_for_world(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                            nullptr, nullptr);
  return webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
}

}  // namespace

UserScripts::~UserScripts() {
  for (auto& [key, script] : shared_) webkit_user_script_unref(script);
}

WebKitUserScript* UserScripts::make(const std::string& source, bool all_frames, const char* world, bool shared) {
  if (!shared) return new_user_script(source, all_frames, world);
  auto key = std::make_tuple(source, all_frames, std::string(world ? world : ""));
  auto it = shared_.find(key);
  if (it == shared_.end()) it = shared_.emplace(std::move(key), new_user_script(source, all_frames, world)).first;
  // This extra reference belongs to the caller: without it, the caller's unref would release the
  // one the map relies on for later windows.
  return webkit_user_script_ref(it->second);
}

}  // namespace tarvik::platform::gtk
