// The /proc reading of a web process's run: its records' text, a folder laid out like /proc that
// stands in for it, and the kernel's own records of processes this test starts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/file_read.hpp"
#include "platform/linux_proc/proc_records.hpp"
#include "platform/linux_proc/process_run_reader.hpp"

namespace tarvik::platform::linux_proc {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A stat record of thread `id` named `name` in `state`, with `user` and `system` clock ticks of CPU
// time (the record's fields 14 and 15).
std::string stat_record(int id, const std::string& name, char state, int user, int system) {
  return std::to_string(id) + " (" + name + ") " + state + " 1 1 1 0 -1 4194560 1000 0 0 0 " + std::to_string(user) +
         " " + std::to_string(system) +
         " 0 0 20 0 12 0 5000 100000000 5000 18446744073709551615 1 1 0 0 0 0 0 "
         "4096 0 0 0 0 17 3 0 0 0 0 0\n";
}

TEST(ProcRecords, AStatRecordTellsTheStateAndTheCpuTime) {
  struct Case {
    const char* name;
    std::string record;
    std::optional<char> state;  // none: not read as a stat record
    nanoseconds ran{0};
  } cases[] = {
      {"a plain name", stat_record(12, "WebKitWebProces", 'S', 150, 50), 'S', milliseconds(2000)},
      {"a name holding ') (' and spaces", stat_record(12, "a) (R 1 2 ) (x", 'D', 3, 4), 'D', milliseconds(70)},
      {"a name that is a closing parenthesis", stat_record(12, ")", 'T', 0, 1), 'T', milliseconds(10)},
      {"an empty name", stat_record(12, "", 'R', 1, 0), 'R', milliseconds(10)},
      {"no closing parenthesis", "12 (name S 1 1 1", std::nullopt},
      {"cut short before the CPU times", "12 (name) S 1 1 1 0 -1 4194560 1000 0 0 0 150", std::nullopt},
      {"a state of two letters", "12 (name) SS 1 1 1 0 -1 4194560 1000 0 0 0 150 50 0", std::nullopt},
      {"a CPU time that is no number", "12 (name) S 1 1 1 0 -1 4194560 1000 0 0 0 15x 50 0", std::nullopt},
      {"a negative CPU time", "12 (name) S 1 1 1 0 -1 4194560 1000 0 0 0 -1 50 0", std::nullopt},
      {"an empty record", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stat = parse_thread_stat(c.record, 100);
    ASSERT_EQ(stat.has_value(), c.state.has_value());
    if (!stat) continue;
    EXPECT_EQ(stat->state, *c.state);
    EXPECT_EQ(stat->ran, c.ran);
  }
  // Ticks that make no whole second, and a clock of another rate.
  EXPECT_EQ(parse_thread_stat(stat_record(1, "x", 'R', 1, 0), 3)->ran, nanoseconds(333333333));
  EXPECT_EQ(parse_thread_stat(stat_record(1, "x", 'R', 1000, 0), 1000)->ran, milliseconds(1000));
  EXPECT_FALSE(parse_thread_stat(stat_record(1, "x", 'R', 1, 0), 0)) << "no clock rate";
}

TEST(ProcRecords, ASchedstatRecordTellsTheCpuTimeAndTheWait) {
  struct Case {
    const char* record;
    std::optional<std::pair<int64_t, int64_t>> ran_waited;
  } cases[] = {
      {"123456789 987654321 42\n", std::pair<int64_t, int64_t>{123456789, 987654321}},
      {"0 0 0\n", std::pair<int64_t, int64_t>{0, 0}},
      {"5 6", std::pair<int64_t, int64_t>{5, 6}},
      {"5", std::nullopt},
      {"", std::nullopt},
      {"-5 6 1", std::nullopt},
      {"5 six 1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    const auto scheduled = parse_schedstat(c.record);
    ASSERT_EQ(scheduled.has_value(), c.ran_waited.has_value());
    if (!scheduled) continue;
    EXPECT_EQ(scheduled->ran.count(), c.ran_waited->first);
    EXPECT_EQ(scheduled->waited.count(), c.ran_waited->second);
  }
}

// A folder laid out like /proc: the web process 4242 with its main thread and two more (4243, 4244),
// and the program ("self") with its main thread 900 and one more (901). Each schedstat record holds
// the thread's id in milliseconds as its wait, the main thread of 4242 has run 3 s.
class ProcFolder : public ::testing::Test {
 public:
  static constexpr int kProcess = 4242;

  void SetUp() override {
    root = fs::temp_directory_path() / ("tarvik-proc-" + std::to_string(::getpid()));
    fs::remove_all(root);
    thread(kProcess, kProcess, stat_record(kProcess, "WebKitWebProces", 'S', 250, 50), "3000000000 4242000000 77\n");
    for (int id : {4243, 4244}) thread(kProcess, id, stat_record(id, "worker", 'S', 1, 1), schedstat_of(id));
    write("self/schedstat", "5000000 900000000 10\n");
    for (int id : {900, 901}) thread(0, id, stat_record(id, "tarvik", 'S', 1, 1), schedstat_of(id));
  }
  void TearDown() override { fs::remove_all(root); }

  static std::string schedstat_of(int id) { return "1000 " + std::to_string(id) + "000000 3\n"; }
  // The records of thread `id` of process `process` (0: the program's own, "self").
  void thread(int process, int id, const std::string& stat, const std::string& schedstat) {
    const std::string folder = (process ? std::to_string(process) : "self") + "/task/" + std::to_string(id);
    write(folder + "/stat", stat);
    write(folder + "/schedstat", schedstat);
  }
  void write(const std::string& relative, const std::string& text) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  }
  // Does `change` to every schedstat record of the folder.
  void each_schedstat(const std::function<void(const fs::path&)>& change) {
    std::vector<fs::path> records;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.path().filename() == "schedstat") records.push_back(entry.path());
    for (const auto& record : records) change(record);
  }

  fs::path root;
};

// The waits the folder's records hold, those of `unread` threads listed without one.
ThreadWaits waits_of(std::initializer_list<int> ids, std::initializer_list<int> unread = {}) {
  ThreadWaits waits;
  for (int id : ids) waits[id] = milliseconds(id);
  for (int id : unread) waits[id] = std::nullopt;
  return waits;
}

TEST_F(ProcFolder, TheRunIsReadFromTheRecordsOrIsNone) {
  const ThreadWaits all = waits_of({4242, 4243, 4244, 900, 901});
  struct Case {
    const char* name;
    std::function<void(ProcFolder&)> change;
    // The records a read fails on, with the error it answers (the kernel's for a thread that has ended
    // since the open, or for a failing device), and those removed just before they are read.
    std::map<std::string, std::string> failing = {};
    std::set<std::string> gone_when_read = {};
    bool read = true;  // false: no reading
    nanoseconds ran = milliseconds(3000);
    bool stopped_or_in_disk_wait = false;
    std::optional<ThreadWaits> waits = std::nullopt;
  } cases[] = {
      {"a process running", nullptr, {}, {}, true, milliseconds(3000), false, all},
      {"a command name holding ') (' and spaces",
       [](ProcFolder& f) {
         f.write("4242/task/4242/stat", stat_record(kProcess, "Web) (Content ) T 1", 'S', 250, 50));
       },
       {},
       {},
       true,
       milliseconds(3000),
       false,
       all},
      {"a zombie",
       [](ProcFolder& f) { f.write("4242/task/4242/stat", stat_record(kProcess, "x", 'Z', 0, 0)); },
       {},
       {},
       false},
      {"a dead process",
       [](ProcFolder& f) { f.write("4242/task/4242/stat", stat_record(kProcess, "x", 'X', 0, 0)); },
       {},
       {},
       false},
      {"a main thread stopped by a signal",
       [](ProcFolder& f) { f.write("4242/task/4242/stat", stat_record(kProcess, "x", 'T', 250, 50)); },
       {},
       {},
       true,
       milliseconds(3000),
       true,
       all},
      {"a main thread stopped by a tracer",
       [](ProcFolder& f) { f.write("4242/task/4242/stat", stat_record(kProcess, "x", 't', 250, 50)); },
       {},
       {},
       true,
       milliseconds(3000),
       true,
       all},
      {"a main thread waiting for the disk",
       [](ProcFolder& f) { f.write("4242/task/4242/stat", stat_record(kProcess, "x", 'D', 250, 50)); },
       {},
       {},
       true,
       milliseconds(3000),
       true,
       all},
      {"a process that is not there", [](ProcFolder& f) { fs::remove_all(f.root / "4242"); }, {}, {}, false},
      {"a stat record that is none",
       [](ProcFolder& f) { f.write("4242/task/4242/stat", "4242 (x S 1"); },
       {},
       {},
       false},
      {"the main thread's stat read failing part way",
       nullptr,
       {{"4242/task/4242/stat", "read error: Input/output error"}},
       {},
       false},
      {"the main thread ended between its two records", nullptr, {}, {"4242/task/4242/schedstat"}, false},
      {"the main thread's schedstat read failing part way",
       nullptr,
       {{"4242/task/4242/schedstat", "read error: No such process"}},
       {},
       false},
      {"a thread gone between the listing and the read",
       nullptr,
       {},
       {"4242/task/4243/schedstat"},
       true,
       milliseconds(3000),
       false,
       waits_of({4242, 4244, 900, 901}, {4243})},
      {"a thread's read failing with ESRCH",
       nullptr,
       {{"4242/task/4244/schedstat", "read error: No such process"}},
       {},
       true,
       milliseconds(3000),
       false,
       waits_of({4242, 4243, 900, 901}, {4244})},
      {"a thread of the program's own failing with EIO",
       nullptr,
       {{"self/task/901/schedstat", "read error: Input/output error"}},
       {},
       true,
       milliseconds(3000),
       false,
       waits_of({4242, 4243, 4244, 900}, {901})},
      {"a thread's schedstat that is none",
       [](ProcFolder& f) { f.write("4242/task/4243/schedstat", "gone"); },
       {},
       {},
       true,
       milliseconds(3000),
       false,
       waits_of({4242, 4244, 900, 901}, {4243})},
      {"a task folder that cannot be listed",
       [](ProcFolder& f) { fs::remove_all(f.root / "self" / "task"); },
       {},
       {},
       true,
       milliseconds(3000),
       false,
       std::nullopt},
      // Where the kernel keeps no scheduler's records, the CPU time is the stat record's, to the tick.
      {"no schedstat at all",
       [](ProcFolder& f) { f.each_schedstat([](const fs::path& p) { fs::remove(p); }); },
       {},
       {},
       true,
       milliseconds(1500),
       false,
       std::nullopt},
      {"every schedstat all zero",
       [](ProcFolder& f) { f.each_schedstat([](const fs::path& p) { std::ofstream(p) << "0 0 0\n"; }); },
       {},
       {},
       true,
       milliseconds(1500),
       false,
       std::nullopt},
      {"a stopped main thread where no schedstat is kept",
       [](ProcFolder& f) {
         f.each_schedstat([](const fs::path& p) { fs::remove(p); });
         f.write("4242/task/4242/stat", stat_record(kProcess, "x", 'T', 250, 50));
       },
       {},
       {},
       true,
       milliseconds(1500),
       true,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.change) c.change(*this);
    // The stat record's CPU time (300 ticks: 1.5 s) is not the scheduler's (3 s).
    constexpr long kTicksPerSecond = 200;
    ProcessRunReader reader(root, kTicksPerSecond, [&](const fs::path& path) -> Result<std::string> {
      const std::string relative = fs::relative(path, root).string();
      if (auto failing = c.failing.find(relative); failing != c.failing.end()) return make_error(failing->second);
      if (c.gone_when_read.count(relative)) fs::remove_all(path.parent_path());
      return read_file(path, ProcessRunReader::kRecordLimit);
    });
    const auto run = reader.read(kProcess);
    ASSERT_EQ(run.has_value(), c.read);
    if (!run) continue;
    EXPECT_EQ(run->process, kProcess);
    EXPECT_EQ(run->main_thread_ran, c.ran);
    EXPECT_EQ(run->stopped_or_in_disk_wait, c.stopped_or_in_disk_wait);
    EXPECT_EQ(run->threads_waited, c.waits);
  }
}

// Reads /proc/PID/stat of a child until `done` holds for its text or 20 s have passed.
bool child_stat_until(pid_t child, const std::function<bool(const std::string&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const auto stat = read_file("/proc/" + std::to_string(child) + "/stat");
    if (stat && done(*stat)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

char state_in(const std::string& stat) {
  const auto parsed = parse_thread_stat(stat, 100);
  return parsed ? parsed->state : '?';
}

// The kernel's own records: this test program, and a child that is stopped, then a zombie, then gone.
TEST(ProcOfThisMachine, AProcessIsReadAsItRunsStopsAndEnds) {
  const ProcessRunReader reader;
  const auto self = reader.read(::getpid());
  ASSERT_TRUE(self);
  EXPECT_GT(self->main_thread_ran, nanoseconds(0));
  EXPECT_FALSE(self->stopped_or_in_disk_wait);
  if (self->threads_waited) {
    EXPECT_TRUE(self->threads_waited->count(::getpid())) << "its main thread's wait";
  }

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) ::pause();
  }
  ASSERT_TRUE(child_stat_until(child, [](const std::string& stat) { return state_in(stat) == 'S'; }));
  const auto running = reader.read(child);
  ASSERT_TRUE(running);
  EXPECT_EQ(running->process, child);
  EXPECT_FALSE(running->stopped_or_in_disk_wait);
  if (running->threads_waited) {
    EXPECT_TRUE(running->threads_waited->count(child)) << "the child's main thread";
    EXPECT_TRUE(running->threads_waited->count(::getpid())) << "the program's own main thread";
  }
  ::kill(child, SIGSTOP);
  ASSERT_TRUE(child_stat_until(child, [](const std::string& stat) { return state_in(stat) == 'T'; }));
  const auto stopped = reader.read(child);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->stopped_or_in_disk_wait);
  ::kill(child, SIGKILL);
  ASSERT_TRUE(child_stat_until(child, [](const std::string& stat) { return state_in(stat) == 'Z'; }));
  EXPECT_FALSE(reader.read(child)) << "a zombie";
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(reader.read(child)) << "gone";
}

}  // namespace
}  // namespace tarvik::platform::linux_proc
