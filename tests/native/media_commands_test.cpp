/*
 * Tests the commands that hand event icons and sounds to a page as data URLs, together with the
 * helpers that encode bytes, derive icon keys and check sound names. The helpers are tested with
 * tables of inputs. The command tests build folders under a private temporary root, point the fake
 * platform's resource or executable path at them, and compare the JSON answer and the lines
 * written to stderr. Since the search for media also looks at the working folder, the fixture
 * changes that for the whole process and restores it afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "media/media_commands.hpp"
#include "media/media_files.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {
namespace fs = std::filesystem;

// Lets a test compare which entries came back without spelling out their encoded contents.
std::set<std::string> keys_of(const Json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

class MediaCommandsTest : public testing::CoreFixture {
 protected:
  MediaCommandsTest() {
    // The process id keeps test processes running side by side out of each other's folders, and
    // the removal clears what an earlier run with the same id may have left.
    root = fs::temp_directory_path() / ("tarvik-media-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "cwd");
    // Has to be read before the change below, as it is the folder the destructor returns to.
    saved_cwd = fs::current_path();
    fs::current_path(root / "cwd");  // a working folder without media, unless a test adds some
  }
  ~MediaCommandsTest() override {
    // The process must leave the folder before it is deleted, or it would be left with a working
    // folder that no longer exists.
    fs::current_path(saved_cwd);
    fs::remove_all(root);
  }
  void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written before a
    // command reads the file.
    std::ofstream(file, std::ios::binary) << bytes;
  }
  fs::path root;
  fs::path saved_cwd;
};

// The lengths one to six cover each padding case: "f" needs two equals signs, "fo" one and "foo"
// none. The last two rows bring in the slash and the plus, which differ in the URL variant of the
// alphabet.
TEST(MediaFiles, DataUrlsUseStandardBase64WithPadding) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
      {"\xfb\xff", "+/8="},
  };
  for (const auto& [bytes, base64] : cases)
    EXPECT_EQ(media::data_url("audio/mpeg", bytes), std::string("data:audio/mpeg;base64,") + base64) << bytes;
}

// The mark is removed repeatedly, but only at the end and only in lower case, so "msg_goal_sw_sw"
// loses both while "msg_swap" and "msg_goal_SW" stay. A stem that is nothing but the mark leaves
// an empty key.
TEST(MediaFiles, IconKeysLoseEveryTrailingSwMark) {
  const std::pair<const char*, const char*> cases[] = {
      {"msg_goal_sw", "msg_goal"},
      {"msg_goal_sw_sw", "msg_goal"},
      {"msg_corner", "msg_corner"},
      {"msg_goal_SW", "msg_goal_SW"},
      {"_sw", ""},
      {"msg_swap", "msg_swap"},
  };
  for (const auto& [stem, key] : cases) EXPECT_EQ(media::icon_key_of_stem(stem), key) << stem;
}

// Names are trimmed, and one without a dot gets .mp3 before it is judged, which is why "nul" is
// reported as "nul.mp3". Blank names and "none" in any case are skipped. Windows device names are
// refused whatever follows their first dot, but only as a whole: "com10" and "nul1" are ordinary
// names. Separators, non-ASCII characters, other file types and a bare ".mp3" are refused too.
TEST(MediaFiles, SoundNamesAreReadOnlyAsBareAudioFileNames) {
  using V = media::SoundName::Verdict;
  const struct {
    const char* requested;
    V verdict;
    const char* file;
  } cases[] = {
      {"event 3", V::Read, "event 3.mp3"},
      {" event 3 ", V::Read, "event 3.mp3"},
      {"event 3.WAV", V::Read, "event 3.WAV"},
      {"beep.ogg", V::Read, "beep.ogg"},
      {"None", V::Skip, ""},
      {"nOnE", V::Skip, ""},
      {" ", V::Skip, ""},
      {"", V::Skip, ""},
      {"../event 3", V::Refuse, "../event 3"},
      {"a/b.mp3", V::Refuse, "a/b.mp3"},
      {"sounds/", V::Refuse, "sounds/.mp3"},
      {"..", V::Refuse, ".."},
      {"tool.exe", V::Refuse, "tool.exe"},
      {"a;b", V::Refuse, "a;b.mp3"},
      {"caf\xC3\xA9", V::Refuse, "caf\xC3\xA9.mp3"},
      {"a\\b", V::Refuse, "a\\b.mp3"},
      {"nul", V::Refuse, "nul.mp3"},
      {"COM1.wav", V::Refuse, "COM1.wav"},
      {"lpt9", V::Refuse, "lpt9.mp3"},
      {"Aux.x.ogg", V::Refuse, "Aux.x.ogg"},
      {"com10", V::Read, "com10.mp3"},
      {"nul1", V::Read, "nul1.mp3"},
      {".x.mp3", V::Read, ".x.mp3"},
      {".mp3", V::Refuse, ".mp3"},
  };
  for (const auto& c : cases) {
    auto checked = media::check_sound_name(c.requested);
    EXPECT_EQ(checked.verdict, c.verdict) << c.requested;
    EXPECT_EQ(checked.file, c.file) << c.requested;
  }
  EXPECT_EQ(media::sound_mime_type("a.WAV"), "audio/wav");
  EXPECT_EQ(media::sound_mime_type("a.Ogg"), "audio/ogg");
  EXPECT_EQ(media::sound_mime_type("a.mp3"), "audio/mpeg");
}

TEST_F(MediaCommandsTest, IconsOfTheChosenFormatKeyedByEventKey) {
  platform.resources = root / "res";
  const fs::path icons = root / "res" / "Images" / "Icons";
  write(icons / "msg_goal_sw.png", "G");
  write(icons / "msg_corner.png", "C");
  write(icons / "msg_goal.svg", "<svg/>");
  write(icons / "MSG_LOUD.SVG", "<svg>L</svg>");
  write(icons / "msg_twice_sw_sw.svg", "T");
  write(icons / "notes.txt", "x");
  // The stem is not valid UTF-8 and so cannot become a JSON key; the file has to be left out
  // without failing the whole answer.
  write(icons / "msg_bad\xff.svg", "x");
  // A folder with an icon's extension must not be read as a file.
  fs::create_directories(icons / "folder.svg");

  testing::StderrCapture err;
  auto png = call("get_event_icons", {{"iconType", "png"}}, "game-1", "https://bookmaker.example/live/1");
  ASSERT_TRUE(png.ok()) << png.error();
  EXPECT_EQ(*png, (Json{{"msg_goal", "data:image/png;base64,Rw=="}, {"msg_corner", "data:image/png;base64,Qw=="}}));
  // Only the exact text "png" selects that format; the other spellings, even "Png", fall back to
  // svg. The extension of the file itself is matched without case, so MSG_LOUD.SVG is found.
  for (const char* type : {"svg", "SVG", "", "Png"}) {
    auto svg = call("get_event_icons", {{"iconType", type}}, "game-1", "https://bookmaker.example/live/1");
    ASSERT_TRUE(svg.ok()) << type;
    EXPECT_EQ(keys_of(*svg), (std::set<std::string>{"msg_goal", "MSG_LOUD", "msg_twice"})) << type;
    EXPECT_EQ((*svg)["msg_goal"], "data:image/svg+xml;base64,PHN2Zy8+") << type;
  }
  // Searched for instead of compared whole, because the five calls above each wrote to the same
  // capture. The count of 3 leaves out the unreadable name and the folder.
  std::string lines = err.text();
  EXPECT_NE(lines.find("[icons] loaded 2 png icons from " + icons.string() + "\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("[icons] loaded 3 svg icons from " + icons.string() + "\n"), std::string::npos) << lines;
}

// Runs against the real public folder, so adding, renaming or removing an icon there means
// changing these sets as well.
TEST_F(MediaCommandsTest, TheShippedIconsAnswerEveryEventKey) {
  platform.resources = fs::path(TARVIK_SOURCE_DIR) / "public";
  const std::set<std::string> svg_keys{
      "msg_awayattack",    "msg_awaydanger",        "msg_awaysafe",     "msg_ballsafe",      "msg_commentary",
      "msg_corner",        "msg_dangerousfreekick", "msg_freekick",     "msg_goal",          "msg_goalkick",
      "msg_homeattack",    "msg_homedanger",        "msg_homesafe",     "msg_kickoff",       "msg_penalty",
      "msg_penaltymissed", "msg_redcard",           "msg_shotblocked",  "msg_shotofftarget", "msg_shotontarget",
      "msg_shotwoodwork",  "msg_start1sthalf",      "msg_substitution", "msg_throwin",       "msg_whistle",
      "msg_yellowcard"};
  auto png_keys = svg_keys;
  png_keys.insert({"_possession", "sound"});
  auto svg = call("get_event_icons", {{"iconType", "svg"}});
  auto png = call("get_event_icons", {{"iconType", "png"}});
  ASSERT_TRUE(svg.ok() && png.ok());
  EXPECT_EQ(keys_of(*svg), svg_keys);
  EXPECT_EQ(keys_of(*png), png_keys);
  EXPECT_EQ((*png)["msg_goal"].get<std::string>().rfind("data:image/png;base64,iVBORw0KGgo", 0), 0u);
}

// The first folder found answers alone, and nothing is merged. The order is the resource folder,
// the executable's folder, a public folder up to three levels above it, the one in the working
// folder, and the one in its parent. Each icon has its own name, so the answer shows which folder
// was used.
TEST_F(MediaCommandsTest, FolderSearchOrder) {
  write(root / "cwd" / "public" / "Images" / "Icons" / "msg_cwd.svg", "w");
  write(root / "public" / "Images" / "Icons" / "msg_parent.svg", "p");
  write(root / "app" / "bin" / "Images" / "Icons" / "msg_exe.svg", "e");
  write(root / "public" / "Images" / "Icons" / "msg_parent.svg", "p");
  write(root / "res" / "Images" / "Icons" / "msg_res.svg", "r");
  auto keys = [&] { return keys_of(*call("get_event_icons", {{"iconType", "svg"}})); };

  platform.executable = root / "app" / "bin" / "tarvik-skelmar";
  platform.resources = root / "res";
  EXPECT_EQ(keys(), std::set<std::string>{"msg_res"});
  platform.resources.reset();
  EXPECT_EQ(keys(), std::set<std::string>{"msg_exe"});
  // From bin the levels are er, deep and app, so app/public is the third and still counts. From d
  // below they are c, b and a, and app would be the fourth.
  platform.executable = root / "app" / "deep" / "er" / "bin" / "tarvik-skelmar";
  write(root / "app" / "public" / "Images" / "Icons" / "msg_up.svg", "u");
  EXPECT_EQ(keys(), std::set<std::string>{"msg_up"}) << "three levels above the executable's folder";
  platform.executable = root / "app" / "a" / "b" / "c" / "d" / "tarvik-skelmar";
  EXPECT_EQ(keys(), std::set<std::string>{"msg_cwd"}) << "four levels up is one too many";
  platform.executable.reset();
  // With the working folder's own public folder gone, the search moves on to the one beside it in
  // the root.
  fs::remove_all(root / "cwd" / "public");
  EXPECT_EQ(keys(), std::set<std::string>{"msg_parent"}) << "the working folder's parent";
}

// A missing folder is not an error for the page: it gets an empty object, and one line on stderr
// tells which folder was not found.
TEST_F(MediaCommandsTest, NoFolderAnswersAnEmptyObject) {
  testing::StderrCapture err;
  EXPECT_EQ(*call("get_event_icons", {{"iconType", "png"}}), Json::object());
  EXPECT_EQ(*call("get_event_sounds", {{"names", {"event 1"}}}), Json::object());
  EXPECT_EQ(err.text(), "[icons] no Icons dir found (type=png)\n[sounds] no Sounds dir found\n");
}

// Answers are keyed by the name exactly as sent, so "event 3" and " event 3 " are two entries with
// the same bytes, while the repeated name gives one. Skipped names and the absent "event 4" leave
// neither an entry nor a line; refused ones are logged in their checked form, such as "x;y.mp3".
TEST_F(MediaCommandsTest, SoundsUnderTheNamesAsSent) {
  platform.resources = root / "res";
  const fs::path sounds = root / "res" / "Sounds";
  write(sounds / "event 3.mp3", "abc");
  write(sounds / "beep.WAV", "w");
  write(sounds / "com10.mp3", "c");
  testing::StderrCapture err;
  auto answer = call("get_event_sounds",
                     {{"names",
                       {"event 3", "None", " ", "event 3", " event 3 ", "beep.WAV", "event 4", "../event 3", "tool.exe",
                        "x;y", "nul", "COM1.wav", "lpt9", "com10", "nul1"}}},
                     "game-2", "https://bookmaker.example/live/2");
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, (Json{{"event 3", "data:audio/mpeg;base64,YWJj"},
                           {" event 3 ", "data:audio/mpeg;base64,YWJj"},
                           {"beep.WAV", "data:audio/wav;base64,dw=="},
                           {"com10", "data:audio/mpeg;base64,Yw=="}}));
  EXPECT_EQ(err.text(),
            "[sounds] refused name ../event 3\n"
            "[sounds] refused name tool.exe\n"
            "[sounds] refused name x;y.mp3\n"
            "[sounds] refused name nul.mp3\n"
            "[sounds] refused name COM1.wav\n"
            "[sounds] refused name lpt9.mp3\n"
            "[sounds] loaded 4 sounds from " +
                sounds.string() + "\n");
}

// A missing argument, a number for the icon type, a plain string for the names and numbers inside
// the list each have to fail the call, not give an empty answer.
TEST_F(MediaCommandsTest, ArgumentsAreCheckedBeforeAnythingIsRead) {
  EXPECT_FALSE(call("get_event_icons", Json::object()).ok());
  EXPECT_FALSE(call("get_event_icons", {{"iconType", 3}}).ok());
  EXPECT_FALSE(call("get_event_sounds", {{"names", "event 1"}}).ok());
  EXPECT_FALSE(call("get_event_sounds", {{"names", {1, 2}}}).ok());
}

}  // namespace
}  // namespace tarvik
