/*
 * Keeps one table of host calls, which starts as a copy of the plain POSIX ones and is replaced
 * whole, never entry by entry. Readers get a reference to that table, so a reference taken before
 * a replacement sees the new calls too.
 */
#include "files/file_system.h"

#include <stdio.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace quorvin {
namespace {

void Nap(unsigned ms) {
  struct timespec span {};
  span.tv_sec = static_cast<time_t>(ms / 1000);
  // The nanoseconds must stay below one second, so whole seconds are split off first: 1500 ms
  // gives 1 s and 500,000,000 ns.
  span.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
  nanosleep(&span, nullptr);
}

// The host calls in use; tests replace them through SetFileCalls.
FileCalls current_calls = StandardFileCalls();

}  // namespace

const FileCalls& StandardFileCalls() {
  static const FileCalls calls{
      [](int fd, void* data, std::size_t bytes) { return ::read(fd, data, bytes); },
      [](int fd, const void* data, std::size_t bytes) { return ::write(fd, data, bytes); },
      [](int fd) { return ::fsync(fd); },
      [](int fd) { return ::close(fd); },
      [](int from_directory, const char* from, int to_directory, const char* to) {
        return ::renameat(from_directory, from, to_directory, to);
      },
      [](int fd, int operation) { return ::flock(fd, operation); },
      Nap,
  };
  return calls;
}

const FileCalls& CurrentFileCalls() {
  return current_calls;
}

void SetFileCalls(const FileCalls& calls) {
  current_calls = calls;
}

}  // namespace quorvin
