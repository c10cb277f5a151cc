// The updater's pure rules and its release handling: the key test, the manifest address and
// reader, the Authorization rule, minisign signatures made by Debian's minisign, the archive
// checks on hostile archives, and the per-user install in a temporary root.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "updater/archive_check.hpp"
#include "updater/minisign.hpp"
#include "updater/release_manifest.hpp"
#include "updater/update_commands.hpp"
#include "updater/updater_settings.hpp"
#include "updater/user_install.hpp"
#include "updater_test_support.hpp"

namespace tarvik::updater {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TarMember;

nlohmann::ordered_json plugins_with(nlohmann::ordered_json pubkey,
                                    std::string endpoint = "https://rel.example/updates/{{target}}-{{arch}}/latest.json") {
  nlohmann::ordered_json updater;
  updater["endpoints"] = nlohmann::ordered_json::array({endpoint});
  updater["pubkey"] = std::move(pubkey);
  return {{"updater", updater}};
}

constexpr const char* kKeyFileBase64 =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODQ4QkY0ODQ2MjJENUU5MApSV1NRWGkxaWhQU0xoQmV5eUNoTlNVVytJN28r"
    "RFV5YmgwTHhISDB5VWJzSEd4aWZ5M0FzUkdpZAo=";

TEST(UpdaterKey, OnlyARealCanonicalBase64KeyEnablesChecks) {
  struct Case {
    nlohmann::ordered_json pubkey;
    bool set;
  } cases[] = {
      {"", false},
      {"   ", false},
      {" REPLACE_WITH_UPDATER_PUBKEY ", false},
      {"REPLACE_WITH_UPDATER_PUBKEY", false},
      {"abc", false},   // no padding
      {"QQ=A", false},  // padding in the middle
      {"QR==", false},  // bits beyond the data
      {"QQ", false},
      {42, false},
      {nullptr, false},
      {"QQ==", true},
      {kKeyFileBase64, true},
      {std::string("\xE2\x80\x83") + kKeyFileBase64 + "\n", true},  // Unicode white space around it
  };
  for (const auto& c : cases) EXPECT_EQ(updater_pubkey_is_set(plugins_with(c.pubkey)), c.set) << c.pubkey.dump();
  EXPECT_FALSE(updater_pubkey_is_set(nlohmann::ordered_json::object()));
  EXPECT_FALSE(updater_pubkey_is_set({{"updater", "text"}}));
  EXPECT_FALSE(updater_pubkey_is_set({{"updater", {{"endpoints", nlohmann::ordered_json::array()}}}}));
}

TEST(UpdaterBuild, FillsTheTargetAndRefusesAnInsecureEndpoint) {
  auto built = build_updater(plugins_with(kKeyFileBase64), "2.2.16", std::chrono::seconds(8), nullptr);
  ASSERT_TRUE(built.ok()) << built.error();
#if defined(__aarch64__)
  EXPECT_EQ(built->manifest_url, "https://rel.example/updates/linux-aarch64/latest.json");
#else
  EXPECT_EQ(built->manifest_url, "https://rel.example/updates/linux-x86_64/latest.json");
#endif
  EXPECT_EQ(built->timeout, std::chrono::seconds(8));
  for (std::string endpoint : {"http://rel.example/updates/{{target}}-{{arch}}/latest.json", "ftp://rel.example/x",
                               "not a url"}) {
    auto refused = build_updater(plugins_with(kKeyFileBase64, endpoint), "2.2.16", std::chrono::seconds(8), nullptr);
    ASSERT_FALSE(refused.ok()) << endpoint;
    EXPECT_EQ(refused.error(), "The configured updater endpoint must use a secure protocol like `https`.");
  }
}

TEST(ReleaseManifest, OffersOnlyAStrictlyNewerReleaseForThisPlatform) {
  const std::string sig = testing::base64("untrusted comment: x\nRW\ntrusted comment: y\nQQ==\n");
  auto manifest = [&](const std::string& version, const std::string& extra = "") {
    return "{\"version\":\"" + version + "\",\"notes\":\"Fixes\",\"pub_date\":\"2026-12-01T10:00:00Z\"" + extra +
           ",\"platforms\":{\"linux-x86_64\":{\"url\":\"https://rel.example/p.tar.gz\",\"signature\":\"" + sig +
           "\"}}}";
  };
  auto offer = read_release_manifest(200, manifest("2.2.17"), "linux-x86_64", "2.2.16");
  ASSERT_TRUE(offer.ok()) << offer.error();
  ASSERT_TRUE(offer->has_value());
  EXPECT_EQ((*offer)->version, "2.2.17");
  EXPECT_EQ((*offer)->notes, "Fixes");
  EXPECT_EQ((*offer)->url, "https://rel.example/p.tar.gz");
  EXPECT_EQ((*offer)->signature, "untrusted comment: x\nRW\ntrusted comment: y\nQQ==\n");
  auto newer_major = read_release_manifest(200, manifest("3.0.0"), "linux-x86_64", "2.10.16");
  ASSERT_TRUE(newer_major.ok() && newer_major->has_value());

  struct NoUpdate {
    long status;
    std::string body;
  } none[] = {{204, ""}, {200, manifest("2.2.16")}, {200, manifest("2.2.15")}, {200, manifest("1.9.99")}};
  for (const auto& c : none) {
    auto r = read_release_manifest(c.status, c.body, "linux-x86_64", "2.2.16");
    ASSERT_TRUE(r.ok()) << c.body << r.error();
    EXPECT_FALSE(r->has_value()) << c.body;
  }

  struct Bad {
    long status;
    std::string body;
    std::string error;
  } bad[] = {
      {500, "", "The release server answered with status 500."},
      {404, "", "The release server answered with status 404."},
      {200, manifest("2.2.17-beta"), "is not a release version"},
      {200, manifest("v2.2.17"), "is not a release version"},
      {200, "not json", "could not be read"},
      {200, "{\"version\":\"2.2.17\",\"version\":\"2.2.18\"}", "could not be read"},
      {200, "{\"notes\":\"x\"}", "names no version"},
      {200, "{\"version\":\"2.2.17\",\"platforms\":{\"windows-x86_64\":{}}}", "has no package for linux-x86_64"},
      {200, manifest("2.2.17", ",\"notes\":3"), "could not be read"},
      {200, std::string(kMaxManifestBytes + 1, ' '), "too large"},
  };
  for (const auto& c : bad) {
    auto r = read_release_manifest(c.status, c.body, "linux-x86_64", "2.2.16");
    ASSERT_FALSE(r.ok()) << c.body.substr(0, 80);
    EXPECT_THAT(r.error(), HasSubstr(c.error)) << c.body.substr(0, 80);
  }
}

TEST(DownloadHeaders, AuthorizationGoesOnlyToTheServiceHostOverHttps) {
  const std::vector<std::pair<std::string, std::string>> headers = {{"Authorization", "Bearer t"}, {"Accept", "*/*"}};
  struct Case {
    std::string url;
    bool kept;
  } cases[] = {
      {"https://api.example.com/p.tar.gz", true},
      {"https://api.example.com:8443/p.tar.gz", true},
      {"http://api.example.com/p.tar.gz", false},
      {"https://cdn.example.com/p.tar.gz", false},
      {"https://api.example.com.evil.example/p.tar.gz", false},
      {"not a url", false},
  };
  for (const auto& c : cases) {
    auto out = download_headers(c.url, headers, "https://api.example.com");
    EXPECT_EQ(out.size(), c.kept ? 2u : 1u) << c.url;
    EXPECT_EQ(out.back().first, "Accept") << c.url;
  }
  auto lower = download_headers("https://cdn.example.com/x", {{"authorization", "Bearer t"}}, "https://api.example.com");
  EXPECT_TRUE(lower.empty());
}

class MinisignTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::MinisignPair pair = testing::make_minisign_pair(dir.path(), "release");
  testing::MinisignPair other = testing::make_minisign_pair(dir.path(), "other");
  fs::path file = dir.path() / "package.tar.gz";
  std::string data = std::string("package bytes \x01\x02", 16) + std::string(5000, 'z');

  void SetUp() override { testing::write_text(file, data); }
  MinisignKey key_of(const testing::MinisignPair& p) {
    auto key = read_minisign_key(p.pubkey_base64);
    EXPECT_TRUE(key.ok()) << key.error();
    return *key;
  }
};

TEST_F(MinisignTest, SignaturesOfDebiansMinisignVerifyAndEveryTamperingIsRefused) {
  MinisignKey key = key_of(pair);
  std::string prehashed = testing::minisign_sign(pair, file);
  EXPECT_NE(prehashed.find("\nRU"), std::string::npos) << "minisign signs prehashed (\"ED\") by default";
  EXPECT_TRUE(verify_minisign(key, data, prehashed).ok());
  std::string legacy = testing::minisign_sign(pair, file, true);
  EXPECT_NE(legacy.find("\nRW"), std::string::npos) << "the legacy form (\"Ed\")";
  EXPECT_TRUE(verify_minisign(key, data, legacy).ok());

  std::string changed = data;
  changed[3] ^= 1;
  std::string comment_changed = prehashed;
  comment_changed.replace(comment_changed.find("timestamp:1"), 11, "timestamp:2");
  std::string by_other = testing::minisign_sign(other, file);
  struct Case {
    std::string name, data, signature, error;
  } cases[] = {
      {"tampered file", changed, prehashed, "does not match"},
      {"tampered file, legacy", changed, legacy, "does not match"},
      {"tampered trusted comment", data, comment_changed, "does not match"},
      {"another key", data, by_other, "signed with another key"},
      {"not a signature", data, "hello", "could not be read"},
      {"empty", data, "", "could not be read"},
  };
  for (const auto& c : cases) {
    auto verified = verify_minisign(key, c.data, c.signature);
    ASSERT_FALSE(verified.ok()) << c.name;
    EXPECT_THAT(verified.error(), HasSubstr(c.error)) << c.name;
  }
  // the other key, with its own id forged into the signature, still fails on the signature itself
  MinisignKey forged = key_of(other);
  forged.key_id = key.key_id;
  EXPECT_FALSE(verify_minisign(forged, data, prehashed).ok());
  EXPECT_FALSE(read_minisign_key("QQ==").ok());
  EXPECT_FALSE(read_minisign_key("not base64").ok());
}

TEST(ReleaseArchive, AcceptsFilesAndFoldersAndRefusesEverythingElse) {
  std::vector<TarMember> good = {{"bin", '5', "", "", 0755},
                                 {"bin/tarvik-skelmar", '0', "#!/bin/sh\n", "", 0755},
                                 {"share/tarvik-skelmar/VERSION", '0', "2.2.17\n"},
                                 {"./share/a..b/file", '0', "x"},
                                 {std::string(150, 'n'), '0', "long name"}};
  EXPECT_TRUE(check_release_archive(testing::make_tar_gz(good)).ok());

  struct Case {
    std::string name;
    std::vector<TarMember> members;
    std::string error;
  } cases[] = {
      {"parent folder", {{"../x", '0', "x"}}, "outside its folder"},
      {"parent inside", {{"bin/../../x", '0', "x"}}, "outside its folder"},
      {"absolute", {{"/etc/x", '0', "x"}}, "outside its folder"},
      {"long parent name", {{std::string(120, 'a') + "/../../x", '0', "x"}}, "outside its folder"},
      {"parent in the name prefix", {{"x", '0', "x", "", 0644, "a/../.."}}, "outside its folder"},
      {"symlink to /", {{"bin/root", '2', "", "/"}}, "other than files and folders"},
      {"relative symlink", {{"bin/here", '2', "", "tarvik-skelmar"}}, "other than files and folders"},
      {"hard link", {{"bin/x", '1', "", "/etc/passwd"}}, "other than files and folders"},
      {"device", {{"dev/tty", '3'}}, "other than files and folders"},
      {"fifo", {{"fifo", '6'}}, "other than files and folders"},
  };
  for (const auto& c : cases) {
    auto checked = check_release_archive(testing::make_tar_gz(c.members));
    ASSERT_FALSE(checked.ok()) << c.name;
    EXPECT_THAT(checked.error(), HasSubstr(c.error)) << c.name;
  }

  std::vector<TarMember> many(11, TarMember{"f", '0', "x"});
  for (size_t i = 0; i < many.size(); ++i) many[i].name = "f" + std::to_string(i);
  EXPECT_THAT(check_release_archive(testing::make_tar_gz(many), {10, 1 << 20}).error(), HasSubstr("too many"));
  EXPECT_THAT(check_release_archive(testing::make_tar_gz({{"big", '0', std::string(5000, 'x')}}), {10, 4096}).error(),
              HasSubstr("too large"));
  std::string archive = testing::make_tar_gz(good);
  EXPECT_FALSE(check_release_archive(archive.substr(0, archive.size() / 2)).ok()) << "cut short";
  EXPECT_FALSE(check_release_archive("plain text").ok());
  EXPECT_FALSE(check_release_archive(testing::make_tar_gz({})).ok()) << "no members";
}

// A per-user install in a temporary root with version 2.2.16 running.
class UserInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path() / "program";
    fs::create_directories(root / "versions/2.2.16/bin");
    fs::create_directories(root / "versions/2.2.16/share/tarvik-skelmar");
    testing::write_text(root / "versions/2.2.16/bin/tarvik-skelmar", "old");
    testing::write_text(root / "versions/2.2.16/share/tarvik-skelmar/VERSION", "2.2.16\n");
    fs::create_directory_symlink("versions/2.2.16", root / "current");
  }

  std::string package(const std::string& marker, unsigned mode = 0755) {
    return testing::make_tar_gz({{"bin", '5', "", "", 0755},
                                 {"bin/tarvik-skelmar", '0', "#!/bin/sh\nexit 0\n", "", mode},
                                 {"share", '5', "", "", 0755},
                                 {"share/tarvik-skelmar", '5', "", "", 0755},
                                 {"share/tarvik-skelmar/VERSION", '0', marker}});
  }

  InstallStep step(std::vector<std::string>& events, Status start_outcome = {}) {
    InstallStep s;
    s.executable = root / "current/bin/tarvik-skelmar";  // started through the link, as the desktop entry does
    s.version = "2.2.17";
    s.before_exit = [&events] { events.push_back("before exit"); };
    s.start_program = [&events, start_outcome](const fs::path& program) {
      events.push_back("start " + program.string());
      return start_outcome;
    };
    return s;
  }

  fs::path current() { return fs::read_symlink(root / "current"); }

  testing::TempDir dir;
  fs::path root;
};

TEST_F(UserInstallTest, UnpacksBesideSwitchesTheLinkAndStartsTheNewVersion) {
  std::vector<std::string> events;
  auto installed = install_package(step(events), package("2.2.17\n"));
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(current(), fs::path("versions/2.2.17"));
  EXPECT_EQ(testing::read_text(root / "versions/2.2.17/share/tarvik-skelmar/VERSION"), "2.2.17\n");
  EXPECT_EQ(testing::read_text(root / "versions/2.2.16/bin/tarvik-skelmar"), "old") << "the previous version stays";
  EXPECT_FALSE(fs::exists(root / "versions/2.2.17.partial"));
  EXPECT_THAT(events, ::testing::ElementsAre("before exit", "start " + (root / "current/bin/tarvik-skelmar").string()));
}

TEST_F(UserInstallTest, AnyFailureLeavesTheRunningVersionSelected) {
  struct Case {
    std::string name;
    std::string package;
    Status start;
    std::string error;
  } cases[] = {
      {"older marker (replayed package)", package("2.2.15\n"), {}, "does not hold version 2.2.17"},
      {"no marker", testing::make_tar_gz({{"bin/tarvik-skelmar", '0', "x", "", 0755}}), {}, "does not hold version"},
      {"program not executable", package("2.2.17\n", 0644), {}, "holds no program"},
      {"hostile member", testing::make_tar_gz({{"../../evil", '0', "x"}}), {}, "outside its folder"},
      {"start fails", package("2.2.17\n"), make_error("The new version could not be started."), "could not be started"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> events;
    auto installed = install_package(step(events, c.start), c.package);
    ASSERT_FALSE(installed.ok()) << c.name;
    EXPECT_THAT(installed.error(), HasSubstr(c.error)) << c.name;
    EXPECT_EQ(current(), fs::path("versions/2.2.16")) << c.name;
    EXPECT_FALSE(fs::exists(root / "versions/2.2.17.partial")) << c.name;
    EXPECT_FALSE(fs::exists(dir.path() / "evil")) << c.name;
  }
}

TEST_F(UserInstallTest, ACopyOutsideAPerUserInstallCannotUpdateItself) {
  fs::create_directories(dir.path() / "usr/bin");
  testing::write_text(dir.path() / "usr/bin/tarvik-skelmar", "x");
  std::vector<std::string> events;
  InstallStep elsewhere = step(events);
  elsewhere.executable = dir.path() / "usr/bin/tarvik-skelmar";
  EXPECT_EQ(install_package(elsewhere, package("2.2.17\n")).error(), kNotSelfUpdating);
  fs::remove(root / "current");
  fs::create_directory(root / "current");  // a folder instead of the link
  InstallStep no_link = step(events);
  no_link.executable = root / "versions/2.2.16/bin/tarvik-skelmar";
  EXPECT_EQ(install_package(no_link, package("2.2.17\n")).error(), kNotSelfUpdating);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace tarvik::updater
