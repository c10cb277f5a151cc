// The process table of the benchmarks on a small /proc-like tree: processes whose files vanish or
// fail to read while the table is read are left out, and the rest are still found.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "proc_table.hpp"

namespace {

namespace fs = std::filesystem;
using tarvik::bench::ProcessEntry;

class ProcTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/proc-table-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& relative, const std::string& text) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }

  fs::path root_;
};

TEST_F(ProcTableTest, LeavesOutProcessesThatCannotBeRead) {
  write("100/stat", "100 (tarvik-skelmar) S 1 100 100 0");
  write("200/stat", "200 (WebKitWebProcess) S 100 100 100 0");
  write("200/status", "Name:\tWebKitWebProces\nVmRSS:\t  123456 kB\n");
  write("300/stat", "300 (Web (Content) x) R 200 100 100 0");  // a name with parentheses and a space
  // A process that ended between the directory listing and the read: its stat file fails to read
  // (a directory stands in for the file whose read fails, as /proc answers "No such process").
  fs::create_directories(root_ / "400" / "stat");
  fs::create_directories(root_ / "500");  // one whose files are gone already
  write("self/stat", "not a process");
  write("600/stat", "600 no parentheses");

  const auto table = tarvik::bench::process_table(root_.string());
  ASSERT_EQ(table.size(), 3u);
  std::vector<std::pair<pid_t, std::string>> found;
  for (const ProcessEntry& p : table) found.emplace_back(p.pid, p.name);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::pair<pid_t, std::string>>{
                       {100, "tarvik-skelmar"}, {200, "WebKitWebProcess"}, {300, "Web (Content) x"}}));

  const auto below = tarvik::bench::descendants(table, 100);
  ASSERT_EQ(below.size(), 2u);
  EXPECT_EQ(below[0].pid, 200);
  EXPECT_EQ(below[1].pid, 300);

  EXPECT_EQ(tarvik::bench::kib_field((root_ / "200" / "status").string(), "VmRSS"), 123456);
  EXPECT_EQ(tarvik::bench::kib_field((root_ / "400" / "status").string(), "VmRSS"), 0);
  EXPECT_EQ(tarvik::bench::kib_field((root_ / "400" / "stat").string(), "VmRSS"), 0);
}

TEST_F(ProcTableTest, ReadsTheRealTable) {
  const auto table = tarvik::bench::process_table();
  bool self = false;
  for (const ProcessEntry& p : table) self = self || (p.pid == getpid() && p.parent == getppid());
  EXPECT_TRUE(self);
  EXPECT_FALSE(tarvik::bench::read_whole_file("/proc/self/status").value_or("").empty());
}

}  // namespace
