// Whole-file reads with the system's calls: every failure, also one part way through a read, is an
// error value.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/file_read.hpp"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class FileRead : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("tarvik-file-read-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder / name;
  }
  fs::path folder;
};

TEST_F(FileRead, ReadsTheWholeFileOrAnswersWhyNot) {
  std::string large(200000, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  struct Case {
    const char* name;
    std::string bytes;  // written to the file, unless `path` names another
    size_t limit;
    std::string read;   // what is read, when it is
    std::string error;  // the error, when it is not
    const char* path = nullptr;
  } cases[] = {
      {"an empty file", "", kNoReadLimit, "", ""},
      {"a line", "2.2.17\n", kNoReadLimit, "2.2.17\n", ""},
      {"many reads' worth, with zero bytes", large, kNoReadLimit, large, ""},
      {"as long as the limit", "0123456789", 10, "0123456789", ""},
      {"a byte past the limit", "0123456789", 9, "", "longer than 9 bytes"},
      {"far past the limit", large, 4096, "", "longer than 4096 bytes"},
      {"a file that is not there", "", kNoReadLimit, "", "No such file or directory", "missing"},
      {"a folder: opened, then the read fails", "", kNoReadLimit, "", "read error: Is a directory", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = c.path ? folder / c.path : write("file", c.bytes);
    const auto text = read_file(path, c.limit);
    ASSERT_EQ(text.ok(), c.error.empty()) << (text ? "" : text.error());
    if (text)
      EXPECT_TRUE(*text == c.read) << text->size() << " bytes read";
    else
      EXPECT_EQ(text.error(), c.error);
  }
}

// A process's record under /proc, opened while it ran and read once it has ended: the kernel refuses
// the read (as it does for a thread that ends between the open and the read).
TEST_F(FileRead, AProcRecordWhoseProcessEndedAfterTheOpenIsAnError) {
  for (const char* record : {"stat", "schedstat"}) {
    SCOPED_TRACE(record);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) ::pause();
    }
    const std::string path = "/proc/" + std::to_string(child) + "/task/" + std::to_string(child) + "/" + record;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const auto text = read_open_file(fd);
    ::close(fd);
    ASSERT_FALSE(text.ok()) << *text;
    EXPECT_EQ(text.error(), "read error: No such process");
  }
}

std::atomic<bool> signal_taken{false};
void take_signal(int) { signal_taken = true; }

// Waits until `done` holds or 20 s have passed; answers whether it held.
template <class Done>
bool wait_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A signal that arrives while a read waits for the writer of a pipe ends that read with EINTR: the
// read is taken up again and the file is read to its end.
TEST_F(FileRead, AReadThatASignalInterruptsIsTakenUpAgain) {
  struct sigaction action {};
  action.sa_handler = take_signal;  // without SA_RESTART: the waiting read ends with EINTR
  struct sigaction before_usr1 {
  }, ignore{}, before_pipe{};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &before_usr1), 0);
  // A reader that gave up makes the writer's next write fail, rather than end the test program.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before_pipe), 0);
  signal_taken = false;
  const fs::path pipe = folder / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const pid_t reader_thread = static_cast<pid_t>(::syscall(SYS_gettid));
  const pthread_t reader = ::pthread_self();
  // Whether the reader's thread waits in read(2), as its /proc record of the call it is in tells.
  const auto reader_waits_in_read = [path = "/proc/self/task/" + std::to_string(reader_thread) + "/syscall",
                                     call = std::to_string(SYS_read) + " "] {
    auto line = read_file(path);
    return line && line->rfind(call, 0) == 0;
  };
  bool seen_waiting = false, seen_interrupted = false;
  std::thread writer([&] {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const std::string first = "first part ", rest = "and the rest";
    (void)!::write(fd, first.data(), first.size());
    seen_waiting = wait_until(reader_waits_in_read);
    ::pthread_kill(reader, SIGUSR1);
    // The handler runs once the interrupted read has returned; then the reader waits again.
    seen_interrupted = wait_until([] { return signal_taken.load(); }) && wait_until(reader_waits_in_read);
    (void)!::write(fd, rest.data(), rest.size());
    ::close(fd);
  });
  const auto text = read_file(pipe);
  writer.join();
  ::sigaction(SIGUSR1, &before_usr1, nullptr);
  ::sigaction(SIGPIPE, &before_pipe, nullptr);
  EXPECT_TRUE(seen_waiting) << "the reader was seen waiting in read(2)";
  EXPECT_TRUE(seen_interrupted) << "the signal interrupted it and it waited again";
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "first part and the rest");
}

}  // namespace
}  // namespace tarvik
