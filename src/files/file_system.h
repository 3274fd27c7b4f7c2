// The host calls the file layer reads and writes through. Tests replace them
// to make a write fail midway, the disk fill up, a rename be refused or
// another save hold the file, which the real file system will not do on
// request.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace quorvin {

struct FileCalls {
  ssize_t (*read)(int fd, void* buffer, std::size_t bytes);
  ssize_t (*write)(int fd, const void* buffer, std::size_t bytes);
  int (*fsync)(int fd);
  int (*close)(int fd);
  // renameat: `from` and `to` in the directories open as `from_directory` and `to_directory`.
  int (*rename)(int from_directory, const char* from, int to_directory, const char* to);
  // flock: the advisory lock by which saves of one file take turns.
  int (*lock)(int fd, int operation);
  // Sleeps `ms` milliseconds, between looks at a lock another save holds.
  void (*nap)(unsigned ms);
};

// The plain POSIX calls.
const FileCalls& StandardFileCalls();
// The calls in use now.
const FileCalls& CurrentFileCalls();
void SetFileCalls(const FileCalls& calls);

}  // namespace quorvin
