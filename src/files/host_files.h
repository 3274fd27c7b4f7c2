// HostFiles: every call the file layer makes on the host's file system, in
// one place. The build has its own (StandardFiles: the POSIX calls natively,
// the browser's file system on the page, posix_files.h), and a test puts
// another in use to make a call fail as a real disk would on request: full
// midway, a refused rename, another save holding the file.
//
// Each call returns the host's error number, 0 when it did what was asked,
// or a result with that number beside it; none leaves anything in errno. A
// read, a write and a lock go on after a signal (EINTR) by themselves.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quorvin {

// What a call gives back: `value` when `error` is 0, else the host's error number.
template <typename T>
struct HostResult {
  T value{};
  int error = 0;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // openat: `name` in the directory open as `directory_fd` (AT_FDCWD: the
  // current directory); the new descriptor.
  virtual HostResult<int> Open(int directory_fd, const std::string& name, int flags,
                               mode_t mode) = 0;
  // A second descriptor of what `fd` is open on, closed on exec.
  virtual HostResult<int> Duplicate(int fd) = 0;
  virtual int Close(int fd) = 0;
  // Takes O_NONBLOCK off `fd` (opened non-blocking so that a pipe cannot hold the open up).
  virtual int MakeBlocking(int fd) = 0;

  // Up to `bytes` bytes; 0 at the end of the file.
  virtual HostResult<std::size_t> Read(int fd, void* into, std::size_t bytes) = 0;
  // Up to `bytes` bytes: fewer when the disk is full.
  virtual HostResult<std::size_t> Write(int fd, const void* from, std::size_t bytes) = 0;
  // lseek: the offset it leaves.
  virtual HostResult<off_t> Seek(int fd, off_t offset, int whence) = 0;
  // ftruncate
  virtual int Truncate(int fd, off_t length) = 0;
  // fsync: what was written to `fd` (a file, or the names in a directory) on the disk.
  virtual int Sync(int fd) = 0;

  // fstat
  virtual HostResult<struct stat> Status(int fd) = 0;
  // fstatat: `flags` 0 follows a symbolic link, AT_SYMLINK_NOFOLLOW gives its own status.
  virtual HostResult<struct stat> StatusAt(int directory_fd, const std::string& name,
                                           int flags) = 0;
  // readlink: up to `size` bytes of what the link `path` names; their number.
  virtual HostResult<std::size_t> ReadLink(const std::string& path, char* into,
                                           std::size_t size) = 0;
  // realpath: `path` with every symbolic link and "." and ".." resolved.
  virtual HostResult<std::string> ResolvePath(const std::string& path) = 0;
  // The names of the entries of the directory `path`.
  virtual HostResult<std::vector<std::string>> ListDirectory(const std::string& path) = 0;
  // renameat, linkat (links not followed), unlinkat: names in the
  // directories open as the descriptors.
  virtual int Rename(int from_directory_fd, const std::string& from, int to_directory_fd,
                     const std::string& to) = 0;
  virtual int Link(int from_directory_fd, const std::string& from, int to_directory_fd,
                   const std::string& to) = 0;
  virtual int Unlink(int directory_fd, const std::string& name) = 0;

  // fchown, fchmod
  virtual int ChangeOwner(int fd, uid_t owner, gid_t group) = 0;
  virtual int ChangeMode(int fd, mode_t mode) = 0;
  // The extended attributes of the open file `fd` (its ACL among them), as
  // flistxattr, fgetxattr, fsetxattr and fremovexattr reach them: the names
  // one after another, each ended by a NUL; a value; ERANGE when `size` is too
  // small, and with `size` 0 the size needed; ENOTSUP where the file system keeps none.
  virtual HostResult<std::size_t> ListAttributes(int fd, char* into, std::size_t size) = 0;
  virtual HostResult<std::size_t> GetAttribute(int fd, const std::string& name, void* into,
                                               std::size_t size) = 0;
  virtual int SetAttribute(int fd, const std::string& name, const void* value,
                           std::size_t size) = 0;
  virtual int RemoveAttribute(int fd, const std::string& name) = 0;
  // True when the directory open as `fd` is append-only: what is made in it
  // can never be removed again. False also when the host cannot tell.
  virtual bool AppendOnly(int fd) = 0;

  // flock: the advisory lock by which saves of one file take turns.
  virtual int Lock(int fd, int operation) = 0;
  // Sleeps `ms` milliseconds, between looks at a lock another save holds.
  virtual void Nap(unsigned ms) = 0;
};

// The host's files in use: StandardFiles, unless a test put others in use.
HostFiles& Files();
// The build's own: the POSIX calls with Linux's extended attributes natively,
// the browser's file system in the browser build (posix_files.h).
HostFiles& StandardFiles();
// Puts `files` in use until the next reset; they must live that long.
void UseFiles(HostFiles& files);
// StandardFiles back in use. Part of ResetWorldFileState.
void ResetHostFilesState();

}  // namespace quorvin
