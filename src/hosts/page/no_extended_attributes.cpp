// The browser's file system keeps no extended attributes: the calls the file
// layer makes for them answer as on a native file system without them.
#include <sys/xattr.h>

#include <cerrno>

extern "C" {

ssize_t flistxattr(int /*fd*/, char* /*list*/, size_t /*size*/) {
  errno = ENOTSUP;
  return -1;
}

ssize_t fgetxattr(int /*fd*/, const char* /*name*/, void* /*value*/, size_t /*size*/) {
  errno = ENOTSUP;
  return -1;
}

int fsetxattr(int /*fd*/, const char* /*name*/, const void* /*value*/, size_t /*size*/,
              int /*flags*/) {
  errno = ENOTSUP;
  return -1;
}

int fremovexattr(int /*fd*/, const char* /*name*/) {
  errno = ENOTSUP;
  return -1;
}

}  // extern "C"
