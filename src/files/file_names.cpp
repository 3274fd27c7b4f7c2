#include "files/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "files/file_error.h"
#include "files/host_files.h"
#include "files/world_path.h"
#include "files/world_save.h"

namespace quorvin {
namespace {

bool HasWildcard(std::string_view name) {
  return ContainsChar(name, '*') || ContainsChar(name, '?');
}

// The world folder as SetWorldFolder resolved it, ending with a slash; empty
// for every folder.
std::string world_folder;

// `path` with every symbolic link resolved; empty when it cannot be.
std::string ResolvedPath(const std::string& path) {
  return Files().ResolvePath(path).value;
}

// The file the last successful probe made (it did not exist before); empty
// when the probe found an existing file or failed.
std::string probe_file;

// Opens `name` for writing without changing anything that exists: a new file
// is made exclusively (`made` is then true); an existing name must be a
// regular file we may write, and is opened without being emptied. A failure
// is left pending and gives -1.
int OpenForProbe(const std::string& name, bool& made) {
  HostFiles& files = Files();
  constexpr int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const HostResult<int> created = files.Open(AT_FDCWD, name, flags | O_CREAT | O_EXCL, 0666);
  if (created.error == 0) {
    made = true;
    return created.value;
  }
  if (created.error != EEXIST) {
    SetHostFileError(created.error, "creating", name);
    return -1;
  }
  const WorldPath target = FollowWorldPath(name);
  if (target.error != 0) {
    SetHostFileError(target.error, "creating", name);
    return -1;
  }
  // A link to nothing: the save would make a file elsewhere, which the probe
  // cannot try without making it.
  if (!target.exists) {
    SetHostFileError(ENOENT, "creating", name);
    return -1;
  }
  // Devices and pipes are not world files, and are not opened at all: even
  // an open may do something to a device.
  if (!S_ISREG(target.info.st_mode)) {
    SetFileError(AccessDenied, "creating", name, "not a regular file");
    return -1;
  }
  if (IsReadOnly(target.info)) {
    SetHostFileError(EACCES, "creating", name);
    return -1;
  }
  const HostResult<int> opened = files.Open(AT_FDCWD, target.path, flags, 0);
  if (opened.error != 0) {
    SetHostFileError(opened.error, "creating", name);
    return -1;
  }
  const HostResult<struct stat> info = files.Status(opened.value);
  if (info.error != 0 || !S_ISREG(info.value.st_mode)) {
    SetFileError(AccessDenied, "creating", name, "not a regular file");
    files.Close(opened.value);
    return -1;
  }
  return opened.value;
}

}  // namespace

bool ContainsChar(std::string_view text, char ch) {
  return text.find(ch) != std::string_view::npos;
}

bool HostTakesName(std::string_view name) {
  return !name.empty() && !ContainsChar(name, '\0') && InWorldFolder(name);
}

void SetWorldFolder(const std::string& folder) {
  world_folder.clear();
  if (folder.empty()) return;
  // Kept with a slash at its end, so that "/library2" is not taken for a
  // folder in "/library". A folder that cannot be resolved holds no world
  // file at all: no resolved path starts with a NUL byte.
  world_folder = ResolvedPath(folder);
  if (world_folder.empty()) world_folder = std::string(1, '\0');
  if (!world_folder.ends_with('/')) world_folder += '/';
}

bool InWorldFolder(std::string_view name) {
  if (world_folder.empty()) return true;
  if (name.empty() || ContainsChar(name, '\0')) return false;
  // The file a save would write: the name with the links on its last part
  // followed, in a folder that resolves to the world folder or one below it.
  const WorldPath target = FollowWorldPath(name);
  if (target.error != 0) return false;
  const std::size_t slash = target.path.find_last_of('/');
  const std::string_view last =
      std::string_view(target.path).substr(slash == std::string::npos ? 0 : slash + 1);
  if (last.empty() || last == "." || last == "..") return false;
  if (IsSaveFileName(last)) return false;
  const std::string folder = ResolvedPath(DirectoryOf(target.path));
  return !folder.empty() && (folder + '/').starts_with(world_folder);
}

bool FileExists(std::string_view name) {
  if (HasWildcard(name) || !HostTakesName(name)) return false;
  // Only an ordinary file holds a world: a device, a pipe or a directory of
  // that name counts as no file at all (reading one could take for ever).
  const HostResult<struct stat> info = Files().StatusAt(AT_FDCWD, std::string(name), 0);
  return info.error == 0 && S_ISREG(info.value.st_mode);
}

bool IsReadOnly(const struct stat& info) {
  return (info.st_mode & 0222) == 0;
}

bool ProbeCreate(std::string_view name) {
  // A wildcard name is never usable, so none is made on disk either.
  if (HasWildcard(name)) return false;
  probe_file.clear();
  int fd = -1;
  bool made = false;
  if (PendingFileError() == 0) {
    if (!HostTakesName(name)) {
      SetHostFileError(ENOENT, "creating", name);
    } else {
      fd = OpenForProbe(std::string(name), made);
    }
  }
  if (TakeFileError() != 0) return false;
  // The close is not tested here: a failure stays pending for the next test.
  if (const int error = Files().Close(fd); error != 0) SetHostFileError(error, "closing", name);
  if (made) probe_file = name;
  return true;
}

void EraseFile(std::string_view name) {
  if (PendingFileError() != 0) return;
  // What the probe did not make is not ours to erase: an existing file the
  // user agreed to overwrite is replaced only when the world is saved.
  if (probe_file.empty() || name != probe_file) return;
  probe_file.clear();
  if (const int error = Files().Unlink(AT_FDCWD, std::string(name)); error != 0) {
    SetHostFileError(error, "erasing", name);
  }
}

void ResetFileNameState() {
  probe_file.clear();
}

}  // namespace quorvin
