// A fault injector for the real-window tests, loaded into the program with LD_PRELOAD: of the files
// under /proc/PID/task/TID/ that the program reads (stat, schedstat, whatever it reads there), every
// third fails with ESRCH, as the kernel answers the read of a thread's record once the thread has
// ended after the file was opened. The failures take turns: one at the file's first read(2), the next
// part way, at the read after one that answered bytes. Whether a descriptor is such a file is read
// from its link in /proc/self/fd; a read from the file's start begins a new read of it.
//
// It takes LD_PRELOAD out of the program's environment as it loads, so that the processes the
// program starts (its web processes) run without it. PROC_TASK_READ_FAULTS_COUNT, when set, names a
// file that it keeps the number of faults it injected in, as decimal text.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef ssize_t (*read_function)(int, void*, size_t);

static read_function real_read;
static atomic_ulong files_read;
static atomic_ulong faults;
static int count_fd = -1;
// The descriptors whose file fails at its next read: those picked to fail part way.
#define WATCHED_DESCRIPTORS 4096
static atomic_bool fails_next[WATCHED_DESCRIPTORS];

static void find_real_read(void) {
  void* symbol = dlsym(RTLD_NEXT, "read");
  memcpy(&real_read, &symbol, sizeof real_read);
}

__attribute__((constructor)) static void start(void) {
  find_real_read();
  const char* count_file = getenv("PROC_TASK_READ_FAULTS_COUNT");
  if (count_file) count_fd = open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  unsetenv("PROC_TASK_READ_FAULTS_COUNT");
  unsetenv("LD_PRELOAD");
}

// Whether `fd` is open on a file inside a thread's folder under /proc.
static int is_task_file(int fd) {
  char link[64], target[256];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return 0;
  target[length] = '\0';
  return fnmatch("/proc/*/task/*/*", target, FNM_PATHNAME) == 0;
}

static ssize_t fail(void) {
  const unsigned long count = atomic_fetch_add(&faults, 1) + 1;
  if (count_fd >= 0) {
    char text[32];
    const int length = snprintf(text, sizeof text, "%020lu\n", count);
    if (pwrite(count_fd, text, (size_t)length, 0) < 0) count_fd = -1;
  }
  errno = ESRCH;
  return -1;
}

ssize_t read(int fd, void* buffer, size_t size) {
  if (!real_read) find_real_read();
  if (fd < 0 || fd >= WATCHED_DESCRIPTORS || !is_task_file(fd)) return real_read(fd, buffer, size);
  if (lseek(fd, 0, SEEK_CUR) != 0) return atomic_exchange(&fails_next[fd], 0) ? fail() : real_read(fd, buffer, size);
  atomic_store(&fails_next[fd], 0);
  const unsigned long file = atomic_fetch_add(&files_read, 1) + 1;
  if (file % 3 != 0) return real_read(fd, buffer, size);
  if (file % 6 == 0) return fail();
  atomic_store(&fails_next[fd], 1);
  return real_read(fd, buffer, size);
}

// The checked form that a fortified build calls in place of read.
ssize_t __read_chk(int fd, void* buffer, size_t size, size_t buffer_size) {
  if (size > buffer_size) abort();
  return read(fd, buffer, size);
}
