// The host calls the file layer reads and writes through. Tests replace them
// to make a write fail midway or the disk fill up, which the real file system
// will not do on request.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace quorvin {

struct FileCalls {
  ssize_t (*read)(int fd, void* buffer, std::size_t bytes);
  ssize_t (*write)(int fd, const void* buffer, std::size_t bytes);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};

// The plain POSIX calls.
const FileCalls& StandardFileCalls();
// The calls in use now.
const FileCalls& CurrentFileCalls();
void SetFileCalls(const FileCalls& calls);

}  // namespace quorvin
