// The updater's pure rules and its release handling: the key test, the manifest address and
// reader, the Authorization rule, minisign signatures made by Debian's minisign, the archive
// checks on hostile archives, and the per-user install in a temporary root.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "updater/package_archive.hpp"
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

// Builds the settings object that the key test and build_updater read, with one endpoint and the
// key under "updater". The key is taken as JSON rather than text so that a test can pass a number
// or null. The default endpoint carries the {{target}} and {{arch}} placeholders that
// build_updater has to fill.
nlohmann::ordered_json plugins_with(
    nlohmann::ordered_json pubkey,
    std::string endpoint = "https://rel.example/updates/{{target}}-{{arch}}/latest.json") {
  nlohmann::ordered_json updater;
  updater["endpoints"] = nlohmann::ordered_json::array({endpoint});
  updater["pubkey"] = std::move(pubkey);
  // The nested braces form one key and value pair, so the JSON library makes an object with the
  // key "updater" here and not an array.
  return {{"updater", updater}};
}

// Adjacent literals join into one string, so this is a single line of base64 with its padding at
// the very end. A line break or space between the halves would change what the key test sees.
constexpr const char* kKeyFileBase64 =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODQ4QkY0ODQ2MjJENUU5MApSV1NRWGkxaWhQU0xoQmV5eUNoTlNVVytJN28r"
    "RFV5YmgwTHhISDB5VWJzSEd4aWZ5M0FzUkdpZAo=";

// A key counts as set when it is text that, once white space around it is gone, is complete
// canonical base64. In "QQ==" the second letter leaves four unused bits that are all zero, so it
// passes; in "QR==" the last of those bits is one, so it is refused. Only the encoding is judged:
// "QQ==" passes here although read_minisign_key refuses it.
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
  // The value is printed with dump() because it may be a number or null, which have no plain text
  // of their own.
  for (const auto& c : cases) EXPECT_EQ(updater_pubkey_is_set(plugins_with(c.pubkey)), c.set) << c.pubkey.dump();
  // Settings of the wrong shape answer false instead of failing: no "updater" at all, a text in
  // its place, and an "updater" that has no "pubkey".
  EXPECT_FALSE(updater_pubkey_is_set(nlohmann::ordered_json::object()));
  EXPECT_FALSE(updater_pubkey_is_set({{"updater", "text"}}));
  EXPECT_FALSE(updater_pubkey_is_set({{"updater", {{"endpoints", nlohmann::ordered_json::array()}}}}));
}

// The endpoint template must come out with the platform filled in: {{target}}-{{arch}} becomes
// linux-x86_64, or linux-aarch64 when the test itself is built for that processor. The timeout
// must pass through unchanged.
TEST(UpdaterBuild, FillsTheTargetAndRefusesAnInsecureEndpoint) {
  auto built = build_updater(plugins_with(kKeyFileBase64), "2.2.16", std::chrono::seconds(8), nullptr);
  ASSERT_TRUE(built.ok()) << built.error();
#if defined(__aarch64__)
  EXPECT_EQ(built->manifest_url, "https://rel.example/updates/linux-aarch64/latest.json");
#else
  EXPECT_EQ(built->manifest_url, "https://rel.example/updates/linux-x86_64/latest.json");
#endif
  EXPECT_EQ(built->timeout, std::chrono::seconds(8));
  // Plain http, another scheme and text that is no address at all get the same refusal, so a
  // caller can't tell a malformed endpoint from an insecure one by the message.
  for (std::string endpoint :
       {"http://rel.example/updates/{{target}}-{{arch}}/latest.json", "ftp://rel.example/x", "not a url"}) {
    auto refused = build_updater(plugins_with(kKeyFileBase64, endpoint), "2.2.16", std::chrono::seconds(8), nullptr);
    ASSERT_FALSE(refused.ok()) << endpoint;
    EXPECT_EQ(refused.error(), "The configured updater endpoint must use a secure protocol like `https`.");
  }
}

// Reading a manifest has three outcomes that must stay apart: a failed result for an answer that
// can't be used, a good result holding nothing when there is no newer release, and a good result
// holding the offer. The test takes them in the order offer, nothing, failure.
TEST(ReleaseManifest, OffersOnlyAStrictlyNewerReleaseForThisPlatform) {
  // The manifest carries the whole multi-line signature text as base64, and the offer must hold it
  // decoded, line breaks included. The text here is not a real signature, yet the offer is made:
  // reading the manifest does not verify it.
  const std::string sig = testing::base64("untrusted comment: x\nRW\ntrusted comment: y\nQQ==\n");
  // `extra` goes in right after "pub_date", so it must start with its own comma. With ,"notes":3
  // the object names "notes" twice, the second time as a number.
  auto manifest = [&](const std::string& version, const std::string& extra = "") {
    return "{\"version\":\"" + version + "\",\"notes\":\"Fixes\",\"pub_date\":\"2026-12-01T10:00:00Z\"" + extra +
           ",\"platforms\":{\"linux-x86_64\":{\"url\":\"https://rel.example/p.tar.gz\",\"signature\":\"" + sig +
           "\"}}}";
  };
  auto offer = read_release_manifest(200, manifest("2.2.17"), "linux-x86_64", "2.2.16");
  ASSERT_TRUE(offer.ok()) << offer.error();
  // A good result may still be empty, so this has to hold before the offer is read through the two
  // dereferences below.
  ASSERT_TRUE(offer->has_value());
  EXPECT_EQ((*offer)->version, "2.2.17");
  EXPECT_EQ((*offer)->notes, "Fixes");
  EXPECT_EQ((*offer)->url, "https://rel.example/p.tar.gz");
  EXPECT_EQ((*offer)->signature, "untrusted comment: x\nRW\ntrusted comment: y\nQQ==\n");
  // The first part that differs decides: 3 is above 2, so 3.0.0 is newer than 2.10.16 although
  // both its later parts are smaller.
  auto newer_major = read_release_manifest(200, manifest("3.0.0"), "linux-x86_64", "2.10.16");
  ASSERT_TRUE(newer_major.ok() && newer_major->has_value());

  // None of these is an error: status 204 with no body, the running version itself, and older
  // versions. 1.9.99 is older than 2.2.16 because 1 is below 2, whatever the larger parts after it
  // say.
  struct NoUpdate {
    long status;
    std::string body;
  } none[] = {{204, ""}, {200, manifest("2.2.16")}, {200, manifest("2.2.15")}, {200, manifest("1.9.99")}};
  for (const auto& c : none) {
    auto r = read_release_manifest(c.status, c.body, "linux-x86_64", "2.2.16");
    ASSERT_TRUE(r.ok()) << c.body << r.error();
    EXPECT_FALSE(r->has_value()) << c.body;
  }

  // Each of these must fail rather than pass for "no update", which would hide a broken release
  // server. A version with a suffix or a leading "v" is refused, not trimmed. A repeated "version"
  // key is refused too, as it leaves open which of the two is meant. The last body is one byte
  // over the limit and is reported as too large, not as unreadable.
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
    // The body is cut to 80 characters in the messages because one of the cases is longer than the
    // manifest limit.
    ASSERT_FALSE(r.ok()) << c.body.substr(0, 80);
    EXPECT_THAT(r.error(), HasSubstr(c.error)) << c.body.substr(0, 80);
  }
}

// The token may travel only when the download address uses https and its host equals the service
// host in full. A different port keeps it. A host that merely begins with the service host, such
// as api.example.com.evil.example, does not, and an address that can't be read loses it too.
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
    // Accept stands second in the input, so finding it last in a list of two or of one shows that
    // the other headers stay and that only Authorization is taken out.
    EXPECT_EQ(out.size(), c.kept ? 2u : 1u) << c.url;
    EXPECT_EQ(out.back().first, "Accept") << c.url;
  }
  // Header names are compared without regard to case, so the lower-case spelling is dropped as
  // well and nothing is left.
  auto lower =
      download_headers("https://cdn.example.com/x", {{"authorization", "Bearer t"}}, "https://api.example.com");
  EXPECT_TRUE(lower.empty());
}

// Two key pairs, one to verify with and one that signs as a stranger, and one package held both in
// memory and on disk, so that the in-memory and the file-based checks can be given the same bytes.
class MinisignTest : public ::testing::Test {
 protected:
  // Has to stay the first member: the key pairs and the file path below are initialised from it in
  // order of declaration, and it is destroyed after them.
  testing::TempDir dir;
  testing::MinisignPair pair = testing::make_minisign_pair(dir.path(), "release");
  testing::MinisignPair other = testing::make_minisign_pair(dir.path(), "other");
  fs::path file = dir.path() / "package.tar.gz";
  // The explicit length covers the 14 characters of text and the two control bytes. With the 5000
  // letters after it the package is 5016 bytes long.
  std::string data = std::string("package bytes \x01\x02", 16) + std::string(5000, 'z');

  void SetUp() override { testing::write_text(file, data); }
  // Uses EXPECT and not ASSERT because an ASSERT can only return from a function without a result.
  // A key that can't be read is therefore reported before the dereference below.
  MinisignKey key_of(const testing::MinisignPair& p) {
    auto key = read_minisign_key(p.pubkey_base64);
    EXPECT_TRUE(key.ok()) << key.error();
    return *key;
  }
};

// Both signature forms are accepted for the untouched file, then each kind of damage is refused
// with its own message. The same cases run first against bytes in memory and then against a file
// with a hash taken in pieces, and the two ways must agree.
TEST_F(MinisignTest, SignaturesOfDebiansMinisignVerifyAndEveryTamperingIsRefused) {
  MinisignKey key = key_of(pair);
  std::string prehashed = testing::minisign_sign(pair, file);
  // The signature is on the second line, hence the line break in the search. Its first two bytes
  // name the form, and in base64 "ED" begins with RU while "Ed" begins with RW, so the form shows
  // without decoding.
  EXPECT_NE(prehashed.find("\nRU"), std::string::npos) << "minisign signs prehashed (\"ED\") by default";
  EXPECT_TRUE(verify_minisign(key, data, prehashed).ok());
  // The third argument asks for the legacy form, which signs the file's own bytes instead of their
  // hash.
  std::string legacy = testing::minisign_sign(pair, file, true);
  EXPECT_NE(legacy.find("\nRW"), std::string::npos) << "the legacy form (\"Ed\")";
  EXPECT_TRUE(verify_minisign(key, data, legacy).ok());

  std::string changed = data;
  // Flips one bit of the fourth byte, turning the "k" of "package" into "j". The length stays the
  // same, so only the content can give the change away.
  changed[3] ^= 1;
  std::string comment_changed = prehashed;
  // Swaps the first digit of the time in the trusted comment and leaves the rest alone. If the
  // signature held no "timestamp:1", the search would find nothing and replace would throw instead
  // of letting the case run on unchanged text.
  comment_changed.replace(comment_changed.find("timestamp:1"), 11, "timestamp:2");
  // A sound signature of the right bytes by the wrong key. It gets its own message, so it can be
  // told from a damaged file.
  std::string by_other = testing::minisign_sign(other, file);
  struct Case {
    std::string name, data, signature, error;
  } cases[] = {
      {"tampered file", changed, prehashed, "does not match"},
      {"tampered file, legacy", changed, legacy, "does not match"},
      {"tampered trusted comment", data, comment_changed, "The trusted comment of the update's signature was changed"},
      {"another key", data, by_other, "signed with another key"},
      {"not a signature", data, "hello", "could not be read"},
      {"empty", data, "", "could not be read"},
  };
  for (const auto& c : cases) {
    auto verified = verify_minisign(key, c.data, c.signature);
    ASSERT_FALSE(verified.ok()) << c.name;
    EXPECT_THAT(verified.error(), HasSubstr(c.error)) << c.name;
  }
  for (const auto& c : cases) {
    // the same answers for a file whose hash was taken as it arrived, in pieces
    fs::path arrived = dir.path() / "arrived";
    testing::write_text(arrived, c.data);
    MinisignHasher hasher;
    // Feeds the bytes as a download would bring them. 5016 bytes make six pieces of 777 and a last
    // one of 354, which substr shortens by itself.
    for (size_t at = 0; at < c.data.size(); at += 777) hasher.update(std::string_view(c.data).substr(at, 777));
    // Takes both the finished hash and the file, since the two forms need different things: the
    // prehashed form is checked against the hash, the legacy form against the bytes on disk.
    auto verified = verify_minisign_file(key, arrived, hasher.finish(), c.signature);
    ASSERT_FALSE(verified.ok()) << c.name;
    EXPECT_THAT(verified.error(), HasSubstr(c.error)) << c.name;
  }
  // The positive side of the file check. The uneven split at byte 10 shows that the hash does not
  // depend on how the bytes were divided.
  for (const std::string& signature : {prehashed, legacy}) {
    MinisignHasher hasher;
    hasher.update(std::string_view(data).substr(0, 10));
    hasher.update(std::string_view(data).substr(10));
    EXPECT_TRUE(verify_minisign_file(key, file, hasher.finish(), signature).ok());
  }
  {
    // a hash of other bytes fails the prehashed form even though the file on disk is right
    MinisignHasher hasher;
    hasher.update("other bytes");
    EXPECT_THAT(verify_minisign_file(key, file, hasher.finish(), prehashed).error(), HasSubstr("does not match"));
  }
  // the other key, with its own id forged into the signature, still fails on the signature itself
  MinisignKey forged = key_of(other);
  // The id now equals the one in the signature, so the comparison of ids passes and the signature
  // itself has to fail. An id is only a label and proves nothing about who signed.
  forged.key_id = key.key_id;
  EXPECT_FALSE(verify_minisign(forged, data, prehashed).ok());
  // Correct base64 is not enough for a key: this text passes the settings test above but is far
  // too short to hold one.
  EXPECT_FALSE(read_minisign_key("QQ==").ok());
  EXPECT_FALSE(read_minisign_key("not base64").ok());
}

// Unpacks archive bytes from a file into a fresh folder; answers the outcome.
Status unpack_bytes(const testing::TempDir& dir, const std::string& bytes, const ArchiveLimits& limits = {}) {
  // The package lies next to the folder it is unpacked into, so a member named "../x" that got out
  // would appear as "x" in `dir`, where the tests look for it.
  fs::path package = dir.path() / "package.tar.gz";
  testing::write_text(package, bytes);
  fs::path into = dir.path() / "into";
  // Removes what an earlier call with the same `dir` unpacked, so that a test reads only files of
  // the latest archive.
  fs::remove_all(into);
  fs::create_directory(into);
  return unpack_release_archive(package, into, limits);
}

// Every file and folder under `root`, with its permission bits, in a sorted list.
std::vector<std::string> tree_of(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Read with lstat, which does not follow links, so a symlink would be listed as "other" and
    // not as the file it leads to.
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    char mode[8];
    // The mask drops the file type and keeps the set-user-ID, set-group-ID and sticky bits, so a
    // leftover 04755 would show. The result has four digits and fits the buffer with its end mark.
    std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
    std::string kind = S_ISDIR(st.st_mode) ? "dir" : S_ISREG(st.st_mode) ? "file" : "other";
    out.push_back(fs::relative(entry.path(), root).string() + " " + kind + " " + mode);
  }
  // A folder iterator gives no fixed order. Sorting whole lines puts "share dir 0755" before
  // "share/..." because a space sorts before a slash.
  std::sort(out.begin(), out.end());
  return out;
}

// Permissions are made plain, not copied: the folder's 0700 becomes 0755, the program's 04775
// loses its set-user-ID bit and becomes 0755, and the marker's 0600 becomes 0644. "share" is made
// although no member names it. A leading "./" is dropped, and "a..b" is allowed because two dots
// matter only as a whole path part.
TEST(ReleaseArchive, WritesFilesAndFoldersWithPlainPermissions) {
  testing::TempDir dir;
  std::vector<TarMember> members = {{"bin", '5', "", "", 0700},
                                    {"bin/tarvik-skelmar", '0', "#!/bin/sh\n", "", 04775},
                                    {"./share/tarvik-skelmar/VERSION", '0', "2.2.17\n", "", 0600},
                                    {"share/a..b/file", '0', "x"},
                                    {"share/" + std::string(150, 'n'), '0', "long name"},
                                    {"share/pax-named", '0', "by pax", "", 0644, "", {{"path", "share/named-by-pax"}}},
                                    {"share/big", '0', std::string(300 * 1024, 'b')}};
  auto unpacked = unpack_bytes(dir, testing::make_tar_gz(members));
  ASSERT_TRUE(unpacked.ok()) << unpacked.error();
  fs::path into = dir.path() / "into";
  // Compares the complete tree, so an extra file or one under its old name, such as
  // "share/pax-named", would fail the test too.
  EXPECT_THAT(tree_of(into),
              ::testing::ElementsAre("bin dir 0755", "bin/tarvik-skelmar file 0755", "share dir 0755",
                                     "share/a..b dir 0755", "share/a..b/file file 0644", "share/big file 0644",
                                     "share/named-by-pax file 0644", "share/" + std::string(150, 'n') + " file 0644",
                                     "share/tarvik-skelmar dir 0755", "share/tarvik-skelmar/VERSION file 0644"));
  EXPECT_EQ(testing::read_text(into / "share/tarvik-skelmar/VERSION"), "2.2.17\n");
  // 300 KiB fill 600 tar blocks, so the content check covers data that runs over many blocks.
  EXPECT_EQ(testing::read_text(into / "share/big"), std::string(300 * 1024, 'b'));
  // GNU tar's own output, with its zero padding up to a whole record, reads as well
  fs::create_directories(dir.path() / "made/bin");
  testing::write_text(dir.path() / "made/bin/tarvik-skelmar", "program");
  // The -C option makes tar store "bin/..." relative to the "made" folder. With a full path the
  // member names would begin with the temporary folder instead.
  ASSERT_EQ(testing::run_command({"tar", "--create", "--gzip", "--format=gnu", "--file",
                                  (dir.path() / "gnu.tar.gz").string(), "-C", (dir.path() / "made").string(), "bin"}),
            0);
  auto gnu = unpack_bytes(dir, testing::read_text(dir.path() / "gnu.tar.gz"));
  ASSERT_TRUE(gnu.ok()) << gnu.error();
  EXPECT_EQ(testing::read_text(dir.path() / "into/bin/tarvik-skelmar"), "program");
}

// Each case must be refused with the whole expected text, which ends in the member concerned.
// Cases range over names that leave the folder, entries other than files and folders, sizes and
// names overridden by pax records, limits, and streams that end too early or too late.
TEST(ReleaseArchive, EveryHostileArchiveIsRefusedNamingTheMember) {
  const TarMember version{"share/tarvik-skelmar/VERSION", '0', "2.2.17\n"};
  // A symlink header hidden in the data of a file whose pax record says the file is empty: a
  // reader that took the size from the ustar header alone would skip over it.
  const std::string hidden_link = testing::tar_header({"share/tarvik-skelmar/sh", '2', "", "/bin/sh", 0777}, 0);
  // One small member takes a header block and a data block, 1024 bytes, and the end marker
  // follows. Cutting at 1024 therefore leaves a complete member and no end marker, while text
  // added after `good` lies beyond the marker.
  const std::string good = testing::make_tar({version});
  std::string cut_data = testing::make_tar({{"bin/tarvik-skelmar", '0', std::string(4096, 'p')}});
  // Keeps the header block and 2000 of the 4096 data bytes, so the stream stops inside the member.
  // That is reported "at" the member; a stop behind a finished member is reported "after" it.
  cut_data.resize(512 + 2000);
  struct Case {
    std::string name;
    std::string archive;  // gzip bytes
    std::string error;    // the start of the text
    std::string member;   // the member the text names
    // The first limit counts members and the second unpacked bytes: {2, 1 << 20} stops at the
    // third member, "b", and {10, 4096} at a file of 5000 bytes. Zeros after the end marker count
    // towards the bytes as well. Cases that give no limits run with the defaults.
    ArchiveLimits limits = {};
  } cases[] = {
      {"pax size hides a symlink",
       testing::make_tar_gz({{"share/tarvik-skelmar/notes", '0', hidden_link, "", 0644, "", {{"size", "0"}}}, version}),
       "The update package holds something other than files and folders", "share/tarvik-skelmar/sh"},
      {"pax path over a GNU long name",
       testing::make_tar_gz({{"bin/" + std::string(120, 'l'), '0', "x", "", 0644, "", {{"path", "../escape"}}}}),
       "The update package holds a name outside its folder", "../escape"},
      {"pax path with ..", testing::make_tar_gz({{"bin/x", '0', "x", "", 0644, "", {{"path", "bin/../../x"}}}}),
       "The update package holds a name outside its folder", "bin/../../x"},
      {"GNU long link", testing::make_tar_gz({{"bin/ln", '2', "", "/" + std::string(150, 'k')}}),
       "The update package holds something other than files and folders", "bin/ln"},
      {"pax sparse member",
       testing::make_tar_gz({{"share/holes",
                              '0',
                              "abcd",
                              "",
                              0644,
                              "",
                              {{"GNU.sparse.size", "9000"},
                               {"GNU.sparse.numblocks", "1"},
                               {"GNU.sparse.offset", "8192"},
                               {"GNU.sparse.numbytes", "4"}}}}),
       "The update package holds a sparse file", "share/holes"},
      {"hard link", testing::make_tar_gz({version, {"bin/tarvik-skelmar", '1', "", "share/tarvik-skelmar/VERSION"}}),
       "The update package holds something other than files and folders", "bin/tarvik-skelmar"},
      {"hard link to outside", testing::make_tar_gz({{"bin/x", '1', "", "/etc/passwd"}}),
       "The update package holds something other than files and folders", "bin/x"},
      {"symlink", testing::make_tar_gz({{"bin/here", '2', "", "tarvik-skelmar"}}),
       "The update package holds something other than files and folders", "bin/here"},
      {"character device", testing::make_tar_gz({{"dev/tty", '3'}}),
       "The update package holds something other than files and folders", "dev/tty"},
      {"block device", testing::make_tar_gz({{"dev/sda", '4'}}),
       "The update package holds something other than files and folders", "dev/sda"},
      {"fifo", testing::make_tar_gz({{"bin/fifo", '6'}}),
       "The update package holds something other than files and folders", "bin/fifo"},
      {"parent folder", testing::make_tar_gz({{"../x", '0', "x"}}),
       "The update package holds a name outside its folder", "../x"},
      {"parent inside", testing::make_tar_gz({{"bin/../../x", '0', "x"}}),
       "The update package holds a name outside its folder", "bin/../../x"},
      {"parent in the name prefix", testing::make_tar_gz({{"x", '0', "x", "", 0644, "a/../.."}}),
       "The update package holds a name outside its folder", "a/../../x"},
      {"absolute", testing::make_tar_gz({{"/etc/x", '0', "x"}}), "The update package holds a name outside its folder",
       "/etc/x"},
      {"duplicate name", testing::make_tar_gz({version, {"./share/tarvik-skelmar/VERSION", '0', "9.9.9\n"}}),
       "The update package holds the same name twice", "./share/tarvik-skelmar/VERSION"},
      {"file where a folder is", testing::make_tar_gz({{"bin", '0', "x"}, {"bin/tarvik-skelmar", '0', "x"}}),
       "The update package holds a file where a folder should be", "bin/tarvik-skelmar"},
      {"control characters", testing::make_tar_gz({{"bin/a\nb", '0', "x"}}),
       "The update package holds a name with control characters", "bin/a?b"},
      {"member over the size cap",
       testing::make_tar_gz({version, {"share/big", '0', std::string(5000, 'x')}}),
       "The update package is too large when unpacked, at",
       "share/big",
       {10, 4096}},
      {"too many members",
       testing::make_tar_gz({version, {"a", '0'}, {"b", '0'}}),
       "The update package holds too many files, at",
       "b",
       {2, 1 << 20}},
      {"cut short in a member's data", testing::gzip(cut_data), "The update package is damaged or cut short at",
       "bin/tarvik-skelmar"},
      {"cut short after a member", testing::gzip(good.substr(0, 1024)),
       "The update package is damaged or cut short after", "share/tarvik-skelmar/VERSION"},
      {"gzip stream cut short", testing::make_tar_gz({version, {"bin/p", '0', std::string(70000, 'q')}}).substr(0, 200),
       "The update package is damaged or cut short at", "bin/p"},
      {"data after the end marker", testing::gzip(good + "garbage" + std::string(505, '\0')),
       "The update package holds data after its end, after", "share/tarvik-skelmar/VERSION"},
      {"data after the gzip stream", testing::make_tar_gz({version}) + "junk",
       "The update package holds data after its end, after", "share/tarvik-skelmar/VERSION"},
      {"a second gzip member", testing::make_tar_gz({version}) + testing::gzip(std::string(1024, '\0')),
       "The update package holds data after its end, after", "share/tarvik-skelmar/VERSION"},
      {"zeros after the end, past the size cap",
       testing::gzip(good + std::string(2 << 20, '\0')),
       "The update package is too large when unpacked, after",
       "share/tarvik-skelmar/VERSION",
       {10, 4096}},
  };
  // A new temporary folder for each case keeps a file from one archive from being blamed on the
  // next.
  for (const auto& c : cases) {
    testing::TempDir dir;
    auto unpacked = unpack_bytes(dir, c.archive, c.limits);
    ASSERT_FALSE(unpacked.ok()) << c.name;
    // The name is the one in force after long names, prefixes and pax records are applied: prefix
    // "a/../.." and name "x" give "a/../../x". It is not tidied, so "./" stays, but a control
    // character is shown as "?".
    EXPECT_EQ(unpacked.error(), c.error + ": " + c.member) << c.name;
    // Members before the refused one may already be on disk, which is allowed here as long as they
    // are plain files and folders. The status is read without following links, or a symlink to a
    // file would pass as a file.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "into")) {
      EXPECT_FALSE(fs::is_symlink(entry.symlink_status())) << c.name << ": " << entry.path();
      EXPECT_TRUE(fs::is_regular_file(entry.symlink_status()) || fs::is_directory(entry.symlink_status()))
          << c.name << ": " << entry.path();
    }
    // These are the places where "../escape", "../x" and "bin/../../x" would land, since "into"
    // lies directly below `dir`.
    EXPECT_FALSE(fs::exists(dir.path() / "escape")) << c.name;
    EXPECT_FALSE(fs::exists(dir.path() / "x")) << c.name;
  }
  testing::TempDir dir;
  // With no member read there is none to name, so text that is not an archive and an archive
  // without members share one general message.
  EXPECT_EQ(unpack_bytes(dir, "plain text").error(), "The update package is not a valid archive.");
  EXPECT_EQ(unpack_bytes(dir, testing::make_tar_gz({})).error(), "The update package is not a valid archive.")
      << "no members";
}

// A per-user install in a temporary root with version 2.2.16 running.
class UserInstallTest : public ::testing::Test {
 protected:
  // Lays out what a per-user install looks like: a folder for each version below "versions" and a
  // link named "current" that selects one. The link's target is relative, so it is resolved from
  // `root` and the tests compare it as "versions/2.2.16".
  void SetUp() override {
    root = dir.path() / "program";
    fs::create_directories(root / "versions/2.2.16/bin");
    fs::create_directories(root / "versions/2.2.16/share/tarvik-skelmar");
    testing::write_text(root / "versions/2.2.16/bin/tarvik-skelmar", "old");
    testing::write_text(root / "versions/2.2.16/share/tarvik-skelmar/VERSION", "2.2.16\n");
    fs::create_directory_symlink("versions/2.2.16", root / "current");
  }

  // A complete package in which only the version marker and the program's mode vary, the two
  // things a test changes to have an otherwise good package refused.
  fs::path package(const std::string& marker, unsigned mode = 0755) {
    return file_of(testing::make_tar_gz({{"bin", '5', "", "", 0755},
                                         {"bin/tarvik-skelmar", '0', "#!/bin/sh\nexit 0\n", "", mode},
                                         {"share", '5', "", "", 0755},
                                         {"share/tarvik-skelmar", '5', "", "", 0755},
                                         {"share/tarvik-skelmar/VERSION", '0', marker}}));
  }

  // Writes archive bytes to a package file outside the install root.
  fs::path file_of(const std::string& bytes) {
    // The counter gives each package its own file. The failure test builds several before it
    // installs the first, and a shared name would leave them all with the last one's bytes.
    fs::path file = dir.path() / ("package-" + std::to_string(++packages) + ".tar.gz");
    testing::write_text(file, bytes);
    return file;
  }

  // Makes an install step whose hooks only write to `events` and answer `start_outcome`, so no
  // program is run. The hooks keep a reference to `events`, which must therefore outlive the step;
  // the outcome is held by value.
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

  // Answers the text stored in the link without resolving it, so it can be compared with a
  // relative path.
  fs::path current() { return fs::read_symlink(root / "current"); }

  testing::TempDir dir;
  fs::path root;
  int packages = 0;
};

// The good case: the new version is unpacked beside the old one, the link moves to it and the old
// folder is kept.
TEST_F(UserInstallTest, UnpacksBesideSwitchesTheLinkAndStartsTheNewVersion) {
  fs::create_directory(root / "downloads");  // left empty by an earlier version
  std::vector<std::string> events;
  auto installed = install_package(step(events), package("2.2.17\n"));
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(current(), fs::path("versions/2.2.17"));
  EXPECT_EQ(testing::read_text(root / "versions/2.2.17/share/tarvik-skelmar/VERSION"), "2.2.17\n");
  EXPECT_EQ(testing::read_text(root / "versions/2.2.16/bin/tarvik-skelmar"), "old") << "the previous version stays";
  EXPECT_FALSE(fs::exists(root / "versions/2.2.17.partial"));
  EXPECT_FALSE(fs::exists(root / "downloads"));
  // The hook before the exit has to run ahead of the start. The program is started by its path
  // through "current", so which version runs depends on where the link points at that moment.
  EXPECT_THAT(events, ::testing::ElementsAre("before exit", "start " + (root / "current/bin/tarvik-skelmar").string()));
}

// Whatever goes wrong, from a wrong marker to a program that won't start, "current" must still
// lead to 2.2.16. The marker inside the package is compared with the version offered, so a package
// holding 2.2.15 can't be installed as 2.2.17.
TEST_F(UserInstallTest, AnyFailureLeavesTheRunningVersionSelected) {
  struct Case {
    std::string name;
    fs::path package;
    Status start;
    std::string error;
  } cases[] = {
      {"older marker (replayed package)", package("2.2.15\n"), {}, "does not hold version 2.2.17"},
      {"no marker",
       file_of(testing::make_tar_gz({{"bin/tarvik-skelmar", '0', "x", "", 0755}})),
       {},
       "does not hold version"},
      {"program not executable", package("2.2.17\n", 0644), {}, "holds no program"},
      {"hostile member",
       file_of(testing::make_tar_gz(
           {{"bin", '5', "", "", 0755}, {"bin/tarvik-skelmar", '0', "x", "", 0755}, {"../../evil", '0', "x"}})),
       {},
       "outside its folder: ../../evil"},
      {"hidden symlink",
       file_of(testing::make_tar_gz({{"share/tarvik-skelmar/notes",
                                      '0',
                                      testing::tar_header({"share/tarvik-skelmar/sh", '2', "", "/bin/sh", 0777}, 0),
                                      "",
                                      0644,
                                      "",
                                      {{"size", "0"}}}})),
       {},
       "other than files and folders: share/tarvik-skelmar/sh"},
      {"start fails", package("2.2.17\n"), make_error("The new version could not be started."), "could not be started"},
  };
  // The cases share one install root and run in order. The failed start has to stay last, because
  // it leaves versions/2.2.17 behind and the check for leftovers would find that folder in any
  // case after it.
  for (const auto& c : cases) {
    std::vector<std::string> events;
    auto installed = install_package(step(events, c.start), c.package);
    ASSERT_FALSE(installed.ok()) << c.name;
    EXPECT_THAT(installed.error(), HasSubstr(c.error)) << c.name;
    EXPECT_EQ(current(), fs::path("versions/2.2.16")) << c.name;
    EXPECT_FALSE(fs::exists(dir.path() / "evil")) << c.name;
    EXPECT_FALSE(fs::exists(root / "current.next")) << c.name;
    if (!c.start.ok()) continue;  // a version that could not start stays unpacked, not selected
    // nothing of a refused package stays beside the running version
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root / "versions"))
      left.push_back(entry.path().filename().string());
    // Listing the whole folder also rules out a half-unpacked "2.2.17.partial", not just a
    // finished "2.2.17".
    EXPECT_THAT(left, ::testing::ElementsAre("2.2.16")) << c.name;
  }
}

// Both packages are good, so the refusal rests on where the program lies: once outside the
// versions layout, and once inside it but with a real folder in place of the "current" link.
TEST_F(UserInstallTest, ACopyOutsideAPerUserInstallCannotUpdateItself) {
  fs::create_directories(dir.path() / "usr/bin");
  testing::write_text(dir.path() / "usr/bin/tarvik-skelmar", "x");
  std::vector<std::string> events;
  InstallStep elsewhere = step(events);
  elsewhere.executable = dir.path() / "usr/bin/tarvik-skelmar";
  EXPECT_EQ(install_package(elsewhere, package("2.2.17\n")).error(), kNotSelfUpdating);
  // Removes the link itself and not the version it points to, so versions/2.2.16 is still there
  // for the second half.
  fs::remove(root / "current");
  fs::create_directory(root / "current");  // a folder instead of the link
  InstallStep no_link = step(events);
  // Names the program by its real folder, since the path through "current" no longer leads to it.
  no_link.executable = root / "versions/2.2.16/bin/tarvik-skelmar";
  EXPECT_EQ(install_package(no_link, package("2.2.17\n")).error(), kNotSelfUpdating);
  // Both steps write to the same list, so an empty one shows that neither attempt got as far as
  // preparing the exit or starting a program.
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace tarvik::updater
