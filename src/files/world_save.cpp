#include "files/world_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "files/backup_files.h"
#include "files/file_error.h"
#include "files/file_names.h"
#include "files/file_system.h"
#include "files/save_copies.h"
#include "files/save_turns.h"
#include "files/world_path.h"

namespace quorvin {
namespace {

// The temporary file a save writes beside the world file before it renames it
// into place; its last six characters are made unique when it is created.
constexpr std::string_view SaveTemporaryName = ".quorvin-save-XXXXXX";

// The world file's directory, open while a save is under way (-1 otherwise),
// its path, and the world file's name in it.
int directory_fd = -1;
std::string directory;
std::string file_name;
// Nothing made in the directory could be removed again (it is append-only).
bool directory_keeps_all = false;
// The existing world file, open for writing and holding the save's turn
// until the save ends; -1 for a new file. Its status when the turn came.
int turn_fd = -1;
struct stat file_info {};
// Replacing: the temporary file in the directory that takes the file's place.
std::string temporary_name;
// Writing in place: the whole copy of the old contents, kept until the new
// ones are completely on the disk.
MadeFile backup;
// What is written must be made durable before it counts: not a device.
bool durable = false;

// The directory, the file and the temporary file closed or removed, and the
// turn ended; the backup is the caller's to remove or keep.
void EndSave() {
  if (turn_fd >= 0) ::close(turn_fd);
  turn_fd = -1;
  if (!temporary_name.empty()) unlinkat(directory_fd, temporary_name.c_str(), 0);
  temporary_name.clear();
  if (directory_fd >= 0) ::close(directory_fd);
  directory_fd = -1;
  directory.clear();
  file_name.clear();
  directory_keeps_all = false;
  durable = false;
}

// True when nothing made in the directory open as `fd` can be removed again:
// it is append-only, so a temporary file or a backup there would stay.
bool NothingCanBeRemoved(int fd) {
#ifdef FS_IOC_GETFLAGS
  int flags = 0;
  return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
#else
  (void)fd;
  return false;
#endif
}

// True when the rename of the temporary file over the world file failed only
// because this place does not allow it (the file is a mount point, lies on
// another mount, or the directory forbids replacing it), so that writing the
// file in place can still save the world.
bool RenameRefused(int error) {
  return error == EBUSY || error == EXDEV || error == EPERM || error == EACCES;
}

// Opens the directory of `path` as the save's directory; false with the
// error pending.
bool OpenDirectory(std::string_view name, const std::string& path) {
  directory = DirectoryOf(path);
  file_name = NameInDirectory(path);
  directory_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd < 0) {
    SetHostFileError(errno, "creating", name);
    return false;
  }
  directory_keeps_all = NothingCanBeRemoved(directory_fd);
  return true;
}

// A temporary file in the directory for the new contents, with the mode
// `mode` less the umask; -1 (errno set) when the directory takes none.
int CreateTemporaryFile(mode_t mode) {
  temporary_name = SaveTemporaryName;
  const int fd = CreateUniqueFile(directory_fd, temporary_name, mode);
  if (fd < 0) temporary_name.clear();
  return fd;
}

// A new world file: made as a temporary file beside it and renamed into
// place at the end, so that no half-written file ever carries the name.
int CreateWorldFile(std::string_view name) {
  if (directory_keeps_all) {
    SetFileError(AccessDenied, "creating", name,
                 "the directory is append-only: a file made in it could not be removed again");
    return -1;
  }
  // Made with the mode any new file gets (0666 less the umask).
  const int fd = CreateTemporaryFile(0666);
  if (fd < 0) {
    SetHostFileError(errno, "creating", name);
    return -1;
  }
  durable = true;
  return fd;
}

// True when a new file renamed over the world file can be all the old one
// was: the name is its only link, it lies on its directory's file system, and
// the directory lets us rename over it (a sticky directory does only for the
// owner of the file or of the directory) and remove what we make in it.
bool RenameKeepsEverything() {
  if (file_info.st_nlink != 1 || directory_keeps_all) return false;
  struct stat info {};
  if (fstat(directory_fd, &info) != 0) return false;
  if (info.st_dev != file_info.st_dev) return false;  // a file mounted on its own
  const uid_t us = geteuid();
  if ((info.st_mode & S_ISVTX) != 0 && us != 0 && us != file_info.st_uid && us != info.st_uid) {
    return false;
  }
  return true;
}

// A temporary file beside the world file that will replace it, with the old
// file's owner, group, mode and exactly its extended attributes (an ACL the
// directory's default gave the new file is taken away again). -1, with
// nothing left behind, when the temporary file cannot be given all of them.
int StartReplacing() {
  const int fd = CreateTemporaryFile(0600);
  if (fd < 0) return -1;  // the directory takes no new file: in place, then
  const mode_t mode = file_info.st_mode & 07777;
  struct stat made {};
  // The owner first: a change of owner clears the set-id bits the mode then
  // gives back. The mode after the attributes, which may hold an ACL that
  // changes it.
  const bool kept = fchown(fd, file_info.st_uid, file_info.st_gid) == 0 &&
                    MatchExtendedAttributes(turn_fd, fd) && fchmod(fd, mode) == 0 &&
                    fstat(fd, &made) == 0 && made.st_uid == file_info.st_uid &&
                    made.st_gid == file_info.st_gid && (made.st_mode & 07777) == mode &&
                    SameExtendedAttributes(turn_fd, fd);
  if (!kept) {
    ::close(fd);
    unlinkat(directory_fd, temporary_name.c_str(), 0);
    temporary_name.clear();
    return -1;
  }
  durable = true;
  return fd;
}

// A whole copy of the world file's old contents; false with the error pending.
bool BackUp(std::string_view name) {
  const CopiedFile file{directory_fd, directory, file_name, file_info, !directory_keeps_all};
  backup = BackUpContents(file, name);
  return !backup.name.empty();
}

// Starts writing the world file in place, so that it stays the same file
// (its links, owner, group, mode and attributes with it), after a whole copy
// of its old contents was made; a failure after that keeps the copy and
// names it. Returns a descriptor of the file of its own, or -1.
int StartInPlace(std::string_view name) {
  if (!BackUp(name)) return -1;
  const int fd = DuplicateDescriptor(turn_fd);
  if (fd < 0 || ftruncate(fd, 0) != 0) {
    SetHostFileError(errno, "writing", name);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  durable = true;
  return fd;
}

// The rename of the temporary file was refused: its contents are written
// into the world file in place instead, with a whole copy of the old ones
// kept meanwhile; the temporary file then goes.
void WriteInPlaceFromTemporary(std::string_view name) {
  if (!BackUp(name)) return;
  const FileCalls& calls = CurrentFileCalls();
  const int from = openat(directory_fd, temporary_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  int error = from < 0 ? errno : 0;
  if (error == 0 && ftruncate(turn_fd, 0) != 0) error = errno;
  if (error == 0) error = CopyContents(from, turn_fd);
  if (error == 0 && calls.fsync(turn_fd) != 0) error = errno;
  if (from >= 0) ::close(from);
  if (error != 0) SetHostFileError(error, "writing", name);
}

// Opens the existing world file, as it is: whether it is replaced or written
// in place is decided once its turn is ours. Its status in `file_info`;
// -1 with the error pending.
int OpenExistingFile(std::string_view name) {
  // Non-blocking, so that a pipe nobody reads refuses at once.
  const int fd =
      openat(directory_fd, file_name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    SetHostFileError(errno, "creating", name);
    return -1;
  }
  if (fstat(fd, &file_info) != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    SetHostFileError(errno, "creating", name);
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when the file whose turn we hold still carries the name, with its
// status as it is now that no other save changes it; false when another save
// replaced it while we waited.
bool StillNamed() {
  struct stat named {};
  return fstat(turn_fd, &file_info) == 0 &&
         fstatat(directory_fd, file_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         named.st_dev == file_info.st_dev && named.st_ino == file_info.st_ino;
}

}  // namespace

bool IsSaveFileName(std::string_view file_name) {
  const std::string_view temporary_prefix =
      SaveTemporaryName.substr(0, SaveTemporaryName.size() - std::string_view("XXXXXX").size());
  return file_name.starts_with(temporary_prefix) || IsBackupName(file_name);
}

int StartSave(std::string_view name) {
  if (!HostTakesName(name)) {
    SetHostFileError(ENOENT, "creating", name);
    return -1;
  }
  TurnWait wait;
  for (;;) {
    const WorldPath target = FollowWorldPath(name);
    if (target.foreign_link) {
      SetFileError(AccessDenied, "creating", name,
                   "a link another user made in a shared directory is not followed");
      return -1;
    }
    if (target.error != 0) {
      SetHostFileError(target.error, "creating", name);
      return -1;
    }
    if (!OpenDirectory(name, target.path)) return -1;
    if (!target.exists) return CreateWorldFile(name);
    // No write permission bits: read-only for everyone, root included.
    if (IsReadOnly(target.info)) {
      SetHostFileError(EACCES, "creating", name);
      return -1;
    }
    const int fd = OpenExistingFile(name);
    if (fd < 0) return -1;
    // A device or a pipe has no old contents to lose: written as it is.
    if (!S_ISREG(file_info.st_mode)) return fd;
    turn_fd = fd;
    if (!TakeTurn(fd, true, wait, "creating", name)) return -1;
    if (StillNamed()) break;
    // Another save replaced the file while we waited: its new file is the
    // one to take a turn on.
    EndSave();
    if (!LookAgain(wait, "creating", name)) return -1;
  }
  TellOfLeftoverBackups(name, PathIn(directory, file_name), file_info);
  if (RenameKeepsEverything()) {
    const int fd = StartReplacing();
    if (fd >= 0) return fd;
  }
  return StartInPlace(name);
}

bool SaveMustBeDurable() {
  return durable;
}

void FinishSave(std::string_view name) {
  if (!temporary_name.empty()) {
    const FileCalls& calls = CurrentFileCalls();
    if (calls.rename(directory_fd, temporary_name.c_str(), directory_fd, file_name.c_str()) == 0) {
      temporary_name.clear();
    } else if (turn_fd >= 0 && RenameRefused(errno)) {
      WriteInPlaceFromTemporary(name);
    } else {
      SetHostFileError(errno, "replacing", name);
    }
    if (PendingFileError() != 0) return;
  }
  RemoveMadeFile(backup);
  EndSave();
}

std::string AbandonSave() {
  EndSave();
  return KeepMadeFile(backup);
}

}  // namespace quorvin
