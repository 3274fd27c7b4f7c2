/*
 * Carries out file operations through POSIX calls and hands each failure back as a value, reading
 * errno straight after the call that set it, before another call can change it. Calls that give 0
 * or -1 and calls that give a count each have a helper for this, while descriptors and offsets are
 * tested where they arise. Nothing is remembered between calls, so open descriptors belong to the
 * caller.
 */
#include "files/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace quorvin {
namespace {

// 0 when a call that returns 0 or -1 gave 0, else its errno.
int ErrorOf(int returned) {
  // errno is read only after a failure, since a call that succeeds may leave an older error there.
  return returned == 0 ? 0 : errno;
}

// The result of a call that gives a count, or -1 with errno.
HostResult<std::size_t> CountOf(ssize_t returned) {
  // Tested before the cast, which would turn -1 into a huge count.
  if (returned < 0) return {0, errno};
  return {static_cast<std::size_t>(returned), 0};
}

}  // namespace

HostResult<int> PosixFiles::Open(int directory_fd, const std::string& name, int flags,
                                 mode_t mode) {
  const int fd = openat(directory_fd, name.c_str(), flags, mode);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

HostResult<int> PosixFiles::Duplicate(int fd) {
  // Not F_DUPFD_CLOEXEC, which the browser's file system does not know.
  const int copy = dup(fd);
  if (copy < 0) return {-1, errno};
  // dup does not carry close-on-exec over to the copy, so it is set here.
  fcntl(copy, F_SETFD, FD_CLOEXEC);
  return {copy, 0};
}

int PosixFiles::Close(int fd) {
  // Not tried again after EINTR: on Linux the descriptor is gone by then.
  return ErrorOf(close(fd));
}

int PosixFiles::MakeBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  // F_SETFL replaces all the status flags, so the ones just read go back with a single bit
  // cleared.
  return ErrorOf(fcntl(fd, F_SETFL, flags & ~O_NONBLOCK));
}

HostResult<std::size_t> PosixFiles::Read(int fd, void* into, std::size_t bytes) {
  for (;;) {
    const ssize_t got = read(fd, into, bytes);
    if (got >= 0 || errno != EINTR) return CountOf(got);
  }
}

HostResult<std::size_t> PosixFiles::Write(int fd, const void* from, std::size_t bytes) {
  for (;;) {
    const ssize_t wrote = write(fd, from, bytes);
    // A signal that comes after some bytes were taken gives a short count, not EINTR, so another
    // round never writes bytes twice.
    if (wrote >= 0 || errno != EINTR) return CountOf(wrote);
  }
}

HostResult<off_t> PosixFiles::Seek(int fd, off_t offset, int whence) {
  const off_t at = lseek(fd, offset, whence);
  if (at < 0) return {0, errno};
  return {at, 0};
}

int PosixFiles::Truncate(int fd, off_t length) {
  return ErrorOf(ftruncate(fd, length));
}

int PosixFiles::Sync(int fd) {
  return ErrorOf(fsync(fd));
}

HostResult<struct stat> PosixFiles::Status(int fd) {
  HostResult<struct stat> result;
  result.error = ErrorOf(fstat(fd, &result.value));
  return result;
}

HostResult<struct stat> PosixFiles::StatusAt(int directory_fd, const std::string& name, int flags) {
  HostResult<struct stat> result;
  result.error = ErrorOf(fstatat(directory_fd, name.c_str(), &result.value, flags));
  return result;
}

HostResult<std::size_t> PosixFiles::ReadLink(const std::string& path, char* into,
                                             std::size_t size) {
  // readlink adds no NUL: the count alone tells where the target ends, and a count equal to `size`
  // may mean it was cut.
  return CountOf(readlink(path.c_str(), into, size));
}

HostResult<std::string> PosixFiles::ResolvePath(const std::string& path) {
  // Given no buffer, realpath allocates one with malloc, so free must release it.
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return {{}, errno};
  return {std::string(resolved.get()), 0};
}

HostResult<std::vector<std::string>> PosixFiles::ListDirectory(const std::string& path) {
  HostResult<std::vector<std::string>> result;
  DIR* listing = opendir(path.c_str());
  if (listing == nullptr) {
    result.error = errno;
    return result;
  }
  // The names come in the directory's own order, with "." and ".." among them.
  while (const dirent* entry = readdir(listing))
    result.value.emplace_back(entry->d_name);
  closedir(listing);
  return result;
}

int PosixFiles::Rename(int from_directory_fd, const std::string& from, int to_directory_fd,
                       const std::string& to) {
  return ErrorOf(renameat(from_directory_fd, from.c_str(), to_directory_fd, to.c_str()));
}

int PosixFiles::Link(int from_directory_fd, const std::string& from, int to_directory_fd,
                     const std::string& to) {
  // Unlike a rename, this fails with EEXIST when `to` exists.
  return ErrorOf(linkat(from_directory_fd, from.c_str(), to_directory_fd, to.c_str(), 0));
}

int PosixFiles::Unlink(int directory_fd, const std::string& name) {
  return ErrorOf(unlinkat(directory_fd, name.c_str(), 0));
}

int PosixFiles::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return ErrorOf(fchown(fd, owner, group));
}

int PosixFiles::ChangeMode(int fd, mode_t mode) {
  return ErrorOf(fchmod(fd, mode));
}

int PosixFiles::Lock(int fd, int operation) {
  for (;;) {
    if (flock(fd, operation) == 0) return 0;
    // With LOCK_NB, a lock held elsewhere comes back at once as EWOULDBLOCK.
    if (errno != EINTR) return errno;
  }
}

void PosixFiles::Nap(unsigned ms) {
  struct timespec span {};
  span.tv_sec = static_cast<time_t>(ms / 1000);
  span.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
  // A signal ends the sleep early, and the rest is not slept.
  nanosleep(&span, nullptr);
}

}  // namespace quorvin
