/*
 * Finds the media folders, turns files into data URLs and decides which requested sound names may
 * reach the disk. The name check works on text alone and touches no file; its caller joins the
 * resulting bare name to the sound folder.
 */
#include "media/media_files.hpp"

#include <array>
#include <cctype>
#include <system_error>

#include "base/ascii.hpp"
#include "base/base64.hpp"

namespace tarvik::media {
namespace fs = std::filesystem;

namespace {

// The error code overload does not throw; a path that cannot be examined counts as absent.
bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string_view trim_whitespace(std::string_view text) {
  // The cast is needed because std::isspace is undefined for negative values, which a plain char
  // can hold.
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Windows takes these names for devices even with an extension, so the part before the first dot
// decides: "nul.x.mp3" and "com1.mp3" are reserved, "com10.mp3" is not.
bool reserved_device_stem(std::string_view file) {
  auto dot = file.find('.');
  std::string stem = ascii_lower(file.substr(0, dot));
  if (stem.empty()) return false;
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  return stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) &&
         std::isdigit(static_cast<unsigned char>(stem[3]));
}

}  // namespace

std::optional<fs::path> find_media_folder(platform::Platform& platform, const fs::path& folder) {
  if (auto resources = platform.resource_dir(); resources && present(*resources / folder)) return *resources / folder;
  if (auto exe = platform.executable_path()) {
    fs::path level = exe->parent_path();
    for (int i = 0; i < 4 && !level.empty(); ++i) {
      for (const auto& candidate : {level / "public" / folder, level / folder})
        if (present(candidate)) return candidate;
      // The parent of a root is the root itself, so without this stop the same folder would be
      // tried again.
      if (!level.has_parent_path() || level.parent_path() == level) break;
      level = level.parent_path();
    }
  }
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (!ec) {
    for (const auto& candidate : {cwd / "public" / folder, cwd / ".." / "public" / folder})
      if (present(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string icon_key_of_stem(std::string stem) {
  while (ends_with(stem, "_sw")) stem.resize(stem.size() - 3);
  return stem;
}

std::string data_url(std::string_view mime, std::string_view bytes) {
  std::string out = "data:";
  out.append(mime);
  out += ";base64,";
  out += base64_encode(bytes);
  return out;
}

std::string sound_mime_type(std::string_view file_name) {
  std::string lower = ascii_lower(file_name);
  if (ends_with(lower, ".wav")) return "audio/wav";
  if (ends_with(lower, ".ogg")) return "audio/ogg";
  return "audio/mpeg";
}

SoundName check_sound_name(std::string_view requested) {
  std::string_view trimmed = trim_whitespace(requested);
  if (trimmed.empty() || ascii_lower(trimmed) == "none") return {};
  std::string file(trimmed);
  // Added before the checks, so they judge the name that will be opened: "goal" is checked as
  // "goal.mp3".
  if (file.find('.') == std::string::npos) file += ".mp3";
  SoundName refused{SoundName::Verdict::Refuse, file};
  // A name with a folder part differs from its own last component: "a/b.mp3" gives "b.mp3" and is
  // refused.
  if (fs::path(file).filename().string() != file) return refused;
  std::string extension = ascii_lower(fs::path(file).extension().string());
  if (extension != ".mp3" && extension != ".wav" && extension != ".ogg") return refused;
  for (char byte : file)
    if (const auto c = static_cast<unsigned char>(byte); !std::isalnum(c) || c >= 0x80)
      if (c != ' ' && c != '-' && c != '.' && c != '_') return refused;
  if (reserved_device_stem(file)) return refused;
  return {SoundName::Verdict::Read, file};
}

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot start
    // one.
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return false;
    // The shift leaves only the payload bits of the lead byte: the mask is 0x1F for two bytes,
    // 0x0F for three and 0x07 for four.
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point for each length, which refuses overlong forms: C0 80 decodes to 0,
    // below the 0x80 that two bytes require. The test below also refuses surrogates and values
    // past U+10FFFF.
    static constexpr std::array<uint32_t, 5> kMin{0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace tarvik::media
