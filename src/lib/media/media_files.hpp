#pragma once
// The event icon and sound files handed to game windows as data URLs: where their folders are
// found, how icon files are keyed and which requested sound names may be read.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace tarvik::media {

// The first existing candidate for a media folder ("Images/Icons", "Sounds"): below the resource
// directory; then "public/<folder>" and "<folder>" below the executable's folder and up to three
// of its parents; then "public/<folder>" below the working folder and below its parent.
std::optional<std::filesystem::path> find_media_folder(platform::Platform& platform,
                                                       const std::filesystem::path& folder);

// The event key of an icon file stem: every trailing "_sw" removed ("msg_goal_sw" -> "msg_goal").
std::string icon_key_of_stem(std::string stem);

// "data:<mime>;base64,<standard Base64 with padding>" of the bytes.
std::string data_url(std::string_view mime, std::string_view bytes);

// MIME type of a sound file by its lower-cased name: .wav, .ogg, else MP3.
std::string sound_mime_type(std::string_view file_name);

// What becomes of one requested sound name.
struct SoundName {
  enum class Verdict { Skip, Refuse, Read } verdict = Verdict::Skip;
  std::string file;  // the file name formed from the request (empty when skipped)
};

// Trims the name; empty and "none" (any case) are skipped; a name without "." gains ".mp3"; the
// file name is refused unless it is a bare file name with the extension mp3, wav or ogg, made of
// ASCII letters, digits, space, "-", "." and "_", whose stem is no reserved device name.
SoundName check_sound_name(std::string_view requested);

// True for text that is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

}  // namespace tarvik::media
