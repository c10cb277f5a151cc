/*
 * Answers requests for event icons and sounds with JSON objects of data URLs. Both find their
 * folder first and answer an empty object without one; icons are then gathered by walking the
 * folder, while sounds are read one by one from the requested names after each has been checked. A
 * file that cannot be read is left out and does not fail the call.
 */
#include "media/media_commands.hpp"

#include <system_error>

#include "base/ascii.hpp"
#include "base/diagnostics.hpp"
#include "base/file_read.hpp"
#include "media/media_files.hpp"

namespace tarvik::media {
namespace fs = std::filesystem;

namespace {

// The regular-file test keeps out a folder that happens to be named like an icon.
std::optional<std::string> read_bytes(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  auto bytes = read_file(path);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

}  // namespace

Json event_icons(platform::Platform& platform, const std::string& icon_type) {
  // Both the ending and the MIME type follow from this one choice, so an unknown type such as
  // "gif" is treated as SVG throughout.
  const std::string format = icon_type == "png" ? "png" : "svg";
  const std::string mime = format == "png" ? "image/png" : "image/svg+xml";
  Json answer = Json::object();
  auto folder = find_media_folder(platform, fs::path("Images") / "Icons");
  if (!folder) {
    diag::line("[icons] no Icons dir found (type=" + format + ")");
    return answer;
  }
  std::error_code ec;
  fs::directory_iterator it(*folder, ec);
  // The error code is tested before the iterator, so a folder that cannot be opened or a failing
  // step ends the walk with the icons found so far.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The name becomes a key of the JSON answer, which has to be UTF-8 text.
    if (!is_valid_utf8(name)) continue;
    // Only the ending is compared, and no character outside ASCII lower-cases to the letters of
    // ".svg" or ".png", so an ASCII lower case decides exactly as a full Unicode one would.
    std::string lower = ascii_lower(name);
    // The length test comes first because the subtraction would wrap for names under four
    // characters.
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, "." + format) != 0) continue;
    auto bytes = read_bytes(it->path());
    if (!bytes) continue;
    // The key is cut from the original name and keeps its case: "msg_Goal_sw.SVG" is stored as
    // "msg_Goal". When two files give the same key, the one read last stays.
    answer[icon_key_of_stem(name.substr(0, name.size() - 4))] = data_url(mime, *bytes);
  }
  diag::line("[icons] loaded " + std::to_string(answer.size()) + " " + format + " icons from " + folder->string());
  return answer;
}

Json event_sounds(platform::Platform& platform, const std::vector<std::string>& names) {
  Json answer = Json::object();
  auto folder = find_media_folder(platform, "Sounds");
  if (!folder) {
    diag::line("[sounds] no Sounds dir found");
    return answer;
  }
  for (const auto& requested : names) {
    SoundName checked = check_sound_name(requested);
    if (checked.verdict == SoundName::Verdict::Skip) continue;
    if (checked.verdict == SoundName::Verdict::Refuse) {
      diag::line("[sounds] refused name " + checked.file);
      continue;
    }
    auto bytes = read_bytes(*folder / checked.file);
    if (!bytes) continue;
    // Keyed by the request, not by the file: "goal" reads goal.mp3 but is answered as "goal", so
    // the page can match it to what it sent.
    answer[requested] = data_url(sound_mime_type(checked.file), *bytes);
  }
  diag::line("[sounds] loaded " + std::to_string(answer.size()) + " sounds from " + folder->string());
  return answer;
}

void register_media_commands(CommandTable& table) {
  table.add("get_event_icons", CommandKind::Sync, [](App& app, const platform::BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto icon_type = args.text("iconType");
    if (!args.ok()) return args.error();
    return event_icons(app.platform, icon_type);
  });
  table.add("get_event_sounds", CommandKind::Sync, [](App& app, const platform::BridgeCall& call) -> Result<Json> {
    Args args(call);
    auto names = args.texts("names");
    if (!args.ok()) return args.error();
    return event_sounds(app.platform, names);
  });
}

}  // namespace tarvik::media
