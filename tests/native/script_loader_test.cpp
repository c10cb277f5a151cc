/*
 * Checks what the script loader returns and what it writes to stderr, using real files in a
 * temporary folder. Each test chooses when to call init, writes files, loads them by name and
 * compares the captured text exactly. A failed load returns an empty string, as an empty file
 * does, so the log is what tells them apart.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/script_loader.hpp"
#include "test_support.hpp"

namespace tarvik {
namespace {

class ScriptLoaderTest : public ::testing::Test {
 protected:
  ScriptLoaderTest() {
    // The process id keeps test processes that run at the same time out of each other's folder.
    root = std::filesystem::temp_directory_path() / ("tarvik-scripts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "scripts");
  }
  ~ScriptLoaderTest() override { std::filesystem::remove_all(root); }
  void write(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before a load reads it. Binary mode keeps the bytes as given.
    std::ofstream(root / "scripts" / name, std::ios::binary) << text;
  }
  std::filesystem::path root;
  ScriptLoader loader;
};

TEST_F(ScriptLoaderTest, BeforeTheFolderIsKnownEveryLoadSaysSo) {
  testing::StderrCapture err;
  EXPECT_EQ(loader.load("isolation.js"), "");
  EXPECT_EQ(loader.load("isolation.js"), "");
  EXPECT_EQ(err.text(),
            "[scripts] resource dir not initialised yet - isolation.js not injected\n"
            "[scripts] resource dir not initialised yet - isolation.js not injected\n");
}

TEST_F(ScriptLoaderTest, AnUnresolvedFolderIsReportedOnce) {
  testing::StderrCapture err;
  loader.init(make_error("no resource directory"));
  EXPECT_EQ(err.text(), "[scripts] could not resolve the resource dir: no resource directory\n");
}

TEST_F(ScriptLoaderTest, ReportsTheFirstLoadOfANameAndRereadsTheFile) {
  loader.init(root);
  write("isolation.js", "one();");
  testing::StderrCapture err;
  EXPECT_EQ(loader.load("isolation.js"), "one();");
  // The new text comes back although no second line is logged: the report is once per name, while
  // the content is read on each load.
  write("isolation.js", "two();");
  EXPECT_EQ(loader.load("isolation.js"), "two();");
  write("empty.js", "");
  EXPECT_EQ(loader.load("empty.js"), "");
  EXPECT_EQ(err.text(),
            "[scripts] loaded isolation.js (6 bytes) from resources\n"
            "[scripts] loaded empty.js (0 bytes) from resources\n");
}

TEST_F(ScriptLoaderTest, FailuresAreReportedEveryTime) {
  loader.init(root);
  // E9 opens a three-byte sequence that never continues, so the whole file is refused rather than
  // repaired with a replacement.
  write("latin1.js", "caf\xE9");
  testing::StderrCapture err;
  EXPECT_EQ(loader.load("odds-inject.js"), "");
  EXPECT_EQ(loader.load("odds-inject.js"), "");
  EXPECT_EQ(loader.load("latin1.js"), "");
  // The two earlier failures do not use up the first-load report: once the file exists, its load
  // is still logged.
  write("odds-inject.js", "x");
  EXPECT_EQ(loader.load("odds-inject.js"), "x");
  std::string path = (root / "scripts" / "odds-inject.js").string();
  EXPECT_EQ(err.text(), "[scripts] FAILED to load odds-inject.js from " + path + ": No such file or directory\n" +
                            "[scripts] FAILED to load odds-inject.js from " + path + ": No such file or directory\n" +
                            "[scripts] FAILED to load latin1.js from " + (root / "scripts" / "latin1.js").string() +
                            ": stream did not contain valid UTF-8\n" +
                            "[scripts] loaded odds-inject.js (1 bytes) from resources\n");
}

// The three mark bytes count as valid text and stay in front of the script.
TEST_F(ScriptLoaderTest, KeepsAByteOrderMark) {
  loader.init(root);
  write("bom.js", "\xEF\xBB\xBFok");
  testing::StderrCapture err;
  EXPECT_EQ(loader.load("bom.js"), "\xEF\xBB\xBFok");
}

}  // namespace
}  // namespace tarvik
