#include "files/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/file_error.h"

namespace quorvin {
namespace {

// Names are handed to the file system whole (a name cut short would name
// another file); one with a NUL byte in it cannot be handed over at all.
bool Usable(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

bool HasWildcard(std::string_view name) {
  return ContainsChar(name, '*') || ContainsChar(name, '?');
}

}  // namespace

bool ContainsChar(std::string_view text, char ch) {
  return text.find(ch) != std::string_view::npos;
}

bool FileExists(std::string_view name) {
  if (HasWildcard(name) || !Usable(name)) return false;
  // Only an ordinary file holds a world: a device, a pipe or a directory of
  // that name counts as no file at all (reading one could take for ever).
  struct stat info {};
  if (stat(std::string(name).c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode);
}

bool ProbeCreate(std::string_view name) {
  // A wildcard name is never usable, so none is made on disk either.
  if (HasWildcard(name)) return false;
  int fd = -1;
  if (PendingFileError() == 0) {
    if (!Usable(name)) {
      SetHostFileError(ENOENT, "creating", name);
    } else {
      // Non-blocking, so that a pipe nobody reads refuses at once.
      fd = open(std::string(name).c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
      if (fd < 0) SetHostFileError(errno, "creating", name);
    }
  }
  if (TakeFileError() != 0) return false;
  // The close is not tested here: a failure stays pending for the next test.
  if (close(fd) != 0) SetHostFileError(errno, "closing", name);
  return FileExists(name);
}

void EraseFile(std::string_view name) {
  if (PendingFileError() != 0) return;
  if (!Usable(name)) {
    SetHostFileError(ENOENT, "erasing", name);
    return;
  }
  if (unlink(std::string(name).c_str()) != 0) SetHostFileError(errno, "erasing", name);
}

}  // namespace quorvin
