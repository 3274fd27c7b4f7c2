// The native host's files: the POSIX calls, with Linux's extended attributes
// and append-only directories. Not in the browser build (browser_files.cpp).
#include <sys/xattr.h>

#include <cerrno>

#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "files/posix_files.h"

namespace quorvin {

HostResult<std::size_t> LinuxFiles::ListAttributes(int fd, char* into, std::size_t size) {
  const ssize_t got = flistxattr(fd, into, size);
  if (got < 0) return {0, errno};
  return {static_cast<std::size_t>(got), 0};
}

HostResult<std::size_t> LinuxFiles::GetAttribute(int fd, const std::string& name, void* into,
                                                 std::size_t size) {
  const ssize_t got = fgetxattr(fd, name.c_str(), into, size);
  if (got < 0) return {0, errno};
  return {static_cast<std::size_t>(got), 0};
}

int LinuxFiles::SetAttribute(int fd, const std::string& name, const void* value, std::size_t size) {
  return fsetxattr(fd, name.c_str(), value, size, 0) == 0 ? 0 : errno;
}

int LinuxFiles::RemoveAttribute(int fd, const std::string& name) {
  return fremovexattr(fd, name.c_str()) == 0 ? 0 : errno;
}

bool LinuxFiles::AppendOnly(int fd) {
#ifdef FS_IOC_GETFLAGS
  int flags = 0;
  return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
#else
  (void)fd;
  return false;
#endif
}

HostFiles& StandardFiles() {
  // Never destroyed: a save still under way as the program ends is abandoned through it.
  static LinuxFiles* const files = new LinuxFiles;
  return *files;
}

}  // namespace quorvin
