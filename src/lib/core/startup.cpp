/*
 * Sets the allocator's threshold and builds the application context on a thread made with
 * pthreads, since std::thread takes no stack size. The result travels in a Job on the caller's
 * stack; joining before reading it keeps the Job alive for the thread and makes the thread's write
 * visible.
 */
#include "core/startup.hpp"

#include <malloc.h>
#include <pthread.h>

#include <cstring>
#include <optional>

#include "base/diagnostics.hpp"

namespace tarvik {

// A refused setting leaves the C library's own policy, which works, only with more memory kept.
void set_allocation_policy() { (void)mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

Result<config::AppContext> build_context_on_big_stack() {
  struct Job {
    std::optional<Result<config::AppContext>> result;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* j = static_cast<Job*>(data);
        j->result.emplace(config::build_context());
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error code instead of setting errno. No thread ran in that case, so
  // job.result is empty and must not be read.
  if (rc != 0) {
    std::string message = std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc);
    diag::line("[startup] " + message);
    return make_error(message);
  }
  pthread_join(thread, nullptr);
  if (!job.result->ok()) {
    diag::line("[startup] building the application context failed: " + job.result->error());
    diag::line("[startup] the generated application context failed during its creation");
    return job.result->take_error();
  }
  return std::move(*job.result);
}

}  // namespace tarvik
