// The update commands over the release backend in a per-user install in a temporary root, with
// every transfer held by the test until it hands over the bytes and ends it: packages signed by
// Debian's minisign, the files the downloads leave, and what a package must hold to be installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "test_support.hpp"
#include "updater/update_commands.hpp"
#include "updater/updater_state.hpp"
#include "updater/user_install.hpp"
#include "updater_test_support.hpp"

namespace tarvik::updater {
namespace {
namespace fs = std::filesystem;
using testing::TarMember;

// A transfer the backend started, waiting for the test to hand over bytes and end it.
struct HeldTransfer {
  http::HttpRequest request;
  http::TransferDone done;
};

class ReleaseInstallTest : public testing::CoreFixture {
 protected:
  ReleaseInstallTest() {
    root = dir.path() / "program";
    fs::create_directories(root / "versions/2.2.16/bin");
    testing::write_text(root / "versions/2.2.16/bin/tarvik-skelmar", "old");
    fs::create_directory_symlink("versions/2.2.16", root / "current");
    platform.executable = root / "current/bin/tarvik-skelmar";
    ReleaseBackendSeams seams;
    seams.start_transfer = [this](const http::HttpRequest& request, const http::HttpLimits&, http::TransferDone done) {
      std::lock_guard<std::mutex> lock(mutex);
      held.push_back({request, std::move(done)});
    };
    seams.start_program = [this](const fs::path& program) {
      std::lock_guard<std::mutex> lock(mutex);
      started.push_back(program);
      return Status{};
    };
    register_update_commands(commands, {make_release_backend(seams), nullptr, nullptr});
  }

  // Keeps an offer of 2.2.17 for `package`, signed with the release key, as a check would.
  void offer(const std::string& package) {
    fs::path file = dir.path() / ("signed-" + std::to_string(++signed_packages));
    testing::write_text(file, package);
    UpdateRecord record;
    record.version = "2.2.17";
    record.current_version = "2.2.16";
    record.url = "https://rel.example/p.tar.gz";
    record.signature = testing::minisign_sign(key, file);
    record.public_key = key.pubkey_base64;
    ASSERT_TRUE(app.state.get<PendingUpdate>().update.with([&](auto& stored) { stored = record; }).ok());
  }

  std::future<Result<Json>> install() { return start_call("update_install", Json::object()); }

  // Waits until the backend has started `count` transfers.
  void wait_for_transfers(size_t count) {
    ASSERT_TRUE(run_until([&] {
      std::lock_guard<std::mutex> lock(mutex);
      return held.size() >= count;
    })) << "waited for transfer "
        << count << " to start";
  }

  // Hands bytes to a held transfer, as the network would.
  void deliver(size_t index, std::string_view bytes) {
    http::HttpRequest request;
    {
      std::lock_guard<std::mutex> lock(mutex);
      request = held.at(index).request;
    }
    ASSERT_TRUE(request.body_sink(bytes));
  }

  // Ends a held transfer as the transfer engine does: the transfer is let go first, then told.
  void end(size_t index, Result<http::HttpReply> outcome) {
    http::TransferDone done;
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = std::move(held.at(index).done);
      held.at(index).request = {};
    }
    done(std::move(outcome));
  }

  // The download files in the install root.
  std::vector<std::string> downloads() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.path().filename().string().starts_with("download-")) names.push_back(entry.path().filename());
    return names;
  }

  // The members of a good package of 2.2.17 (files first, then folders of its own).
  static std::vector<TarMember> members() {
    return {{"bin", '5', "", "", 0755},
            {"bin/tarvik-skelmar", '0', "#!/bin/sh\nexit 0\n", "", 0755},
            {"share/tarvik-skelmar/VERSION", '0', "2.2.17\n"},
            {"share/doc", '5', "", "", 0755},
            {"share/icons", '5', "", "", 0755}};
  }

  testing::TempDir dir;
  fs::path root;
  testing::MinisignPair key = testing::make_minisign_pair(dir.path(), "release");
  int signed_packages = 0;
  std::mutex mutex;
  std::vector<HeldTransfer> held;
  std::vector<fs::path> started;
};

// An install cancelled during its download, and a second one started at once: the first transfer
// ends only after the second has created its file, and its clean-up removes only its own file.
TEST_F(ReleaseInstallTest, AnAbandonedDownloadRemovesOnlyItsOwnFile) {
  const std::string package = testing::make_tar_gz(members());
  offer(package);
  auto first = install();
  wait_for_transfers(1);
  deliver(0, std::string_view(package).substr(0, package.size() / 2));
  EXPECT_EQ(*call("update_cancel", Json::object()), "cancelled");
  EXPECT_EQ(await_answer(first).error(), "cancelled");
  EXPECT_TRUE(held.at(0).request.abandon->load()) << "the first transfer was told to stop";

  auto second = install();
  wait_for_transfers(2);
  ASSERT_EQ(downloads().size(), 1u);
  const std::string second_file = downloads().front();
  end(0, make_error(http::kAbandoned));
  EXPECT_THAT(downloads(), ::testing::ElementsAre(second_file)) << "the second download's file stays";

  deliver(1, package);
  end(1, http::HttpReply{200, ""});
  ASSERT_TRUE(run_until([&] { return platform.exit_code.has_value(); }))
      << "waited for the new version to start and this one to end";
  EXPECT_EQ(platform.exit_code, 0);
  EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/2.2.17"));
  EXPECT_THAT(started, ::testing::ElementsAre(fs::canonical(root) / "current/bin/tarvik-skelmar"));
  EXPECT_TRUE(downloads().empty()) << "the installed package's file is removed before the program ends";
  // never answered: the call's answer is dropped with the program
  if (second.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    EXPECT_THROW((void)second.get(), std::future_error);
  }
}

// A tar stream that stops after folder entries, without its two end blocks or with only one of
// them, may have lost members: it is refused and the running version stays selected. The same
// members with the whole end marker install.
TEST_F(ReleaseInstallTest, AnArchiveWithoutItsEndMarkerIsRefusedEvenAfterFolders) {
  const std::string whole = testing::make_tar(members());
  struct Case {
    std::string name;
    size_t end_blocks;
  } cases[] = {{"no end block", 0}, {"one end block", 1}};
  size_t transfers = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string package = testing::gzip(whole.substr(0, whole.size() - 1024 + c.end_blocks * 512));
    offer(package);
    auto attempt = install();
    wait_for_transfers(++transfers);
    deliver(transfers - 1, package);
    end(transfers - 1, http::HttpReply{200, ""});
    EXPECT_EQ(await_answer(attempt).error(), "The update package is damaged or cut short after: share/icons");
    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/2.2.16"));
    EXPECT_FALSE(fs::exists(root / "versions/2.2.17"));
    EXPECT_FALSE(fs::exists(root / "versions/2.2.17.partial"));
    EXPECT_TRUE(downloads().empty());
    EXPECT_TRUE(started.empty());
  }
  const std::string package = testing::gzip(whole);
  offer(package);
  auto attempt = install();
  wait_for_transfers(++transfers);
  deliver(transfers - 1, package);
  end(transfers - 1, http::HttpReply{200, ""});
  ASSERT_TRUE(run_until([&] { return platform.exit_code.has_value(); })) << "waited for the whole archive to install";
  EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/2.2.17"));
}

}  // namespace
}  // namespace tarvik::updater
