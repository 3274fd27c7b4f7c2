#include "files/world_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/backup_files.h"
#include "files/file_error.h"
#include "files/file_names.h"
#include "files/host_files.h"
#include "files/save_turns.h"
#include "files/world_path.h"

namespace quorvin {
namespace {

// The temporary file a save writes beside the world file before it renames it
// into place; its last six characters are made unique when it is created.
constexpr std::string_view SaveTemporaryName = ".quorvin-save-XXXXXX";

// True when the rename of the temporary file over the world file failed only
// because this place does not allow it (the file is a mount point, lies on
// another mount, or the directory forbids replacing it), so that writing the
// file in place can still save the world.
bool RenameRefused(int error) {
  return error == EBUSY || error == EXDEV || error == EPERM || error == EACCES;
}

}  // namespace

bool IsSaveFileName(std::string_view file_name) {
  const std::string_view temporary_prefix =
      SaveTemporaryName.substr(0, SaveTemporaryName.size() - std::string_view("XXXXXX").size());
  return file_name.starts_with(temporary_prefix) || IsBackupName(file_name);
}

SaveSession::SaveSession(std::string_view name) : name_(name) {
  if (!HostTakesName(name)) {
    SetHostFileError(ENOENT, "creating", name);
    return;
  }
  TurnWait wait;
  for (;;) {
    const WorldPath target = FollowWorldPath(name);
    if (target.foreign_link) {
      SetFileError(AccessDenied, "creating", name,
                   "a link another user made in a shared directory is not followed");
      return;
    }
    if (target.error != 0) {
      SetHostFileError(target.error, "creating", name);
      return;
    }
    if (!OpenDirectory(target.path)) return;
    if (!target.exists) {
      fd_ = CreateWorldFile();
      return;
    }
    // No write permission bits: read-only for everyone, root included.
    if (IsReadOnly(target.info)) {
      SetHostFileError(EACCES, "creating", name);
      return;
    }
    const int fd = OpenExistingFile();
    if (fd < 0) return;
    // A device or a pipe has no old contents to lose: written as it is.
    if (!S_ISREG(file_info_.st_mode)) {
      fd_ = fd;
      return;
    }
    turn_fd_ = fd;
    if (!TakeTurn(fd, true, wait, "creating", name)) return;
    if (StillNamed()) break;
    // Another save replaced the file while we waited: its new file is the
    // one to take a turn on.
    End();
    if (!LookAgain(wait, "creating", name)) return;
  }
  TellOfLeftoverBackups(name, PathIn(directory_, file_name_), file_info_);
  if (RenameKeepsEverything()) {
    fd_ = StartReplacing();
    if (fd_ >= 0) return;
  }
  fd_ = StartInPlace();
}

SaveSession::~SaveSession() {
  Abandon();
}

void SaveSession::Commit() {
  if (fd_ < 0 || PendingFileError() != 0) return;
  HostFiles& files = Files();
  // The new contents must be on the disk before they take the old file's
  // place, or before the copy of the old ones goes.
  if (durable_) {
    if (const int error = files.Sync(fd_); error != 0) SetHostFileError(error, "writing", name_);
  }
  if (const int error = files.Close(fd_); error != 0) SetHostFileError(error, "closing", name_);
  fd_ = -1;
  if (PendingFileError() != 0) return;
  if (!temporary_name_.empty()) {
    const int error = files.Rename(directory_fd_, temporary_name_, directory_fd_, file_name_);
    if (error == 0) {
      temporary_name_.clear();
    } else if (turn_fd_ >= 0 && RenameRefused(error)) {
      WriteInPlaceFromTemporary();
    } else {
      SetHostFileError(error, "replacing", name_);
    }
    if (PendingFileError() != 0) return;
  }
  RemoveMadeFile(backup_);
  End();
}

std::string SaveSession::Abandon() {
  End();
  return KeepMadeFile(backup_);
}

// Opens the directory of `path` as the save's directory; false with the
// error pending.
bool SaveSession::OpenDirectory(const std::string& path) {
  directory_ = DirectoryOf(path);
  file_name_ = NameInDirectory(path);
  const HostResult<int> opened =
      Files().Open(AT_FDCWD, directory_, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (opened.error != 0) {
    SetHostFileError(opened.error, "creating", name_);
    return false;
  }
  directory_fd_ = opened.value;
  // Nothing made in an append-only directory could be removed again: a
  // temporary file or a backup there would stay.
  directory_keeps_all_ = Files().AppendOnly(directory_fd_);
  return true;
}

// A new world file: made as a temporary file beside it and renamed into
// place at the end, so that no half-written file ever carries the name.
// -1 with the error pending.
int SaveSession::CreateWorldFile() {
  if (directory_keeps_all_) {
    SetFileError(AccessDenied, "creating", name_,
                 "the directory is append-only: a file made in it could not be removed again");
    return -1;
  }
  // Made with the mode any new file gets (0666 less the umask).
  const HostResult<int> made = CreateTemporaryFile(0666);
  if (made.error != 0) {
    SetHostFileError(made.error, "creating", name_);
    return -1;
  }
  durable_ = true;
  return made.value;
}

// Opens the existing world file, as it is: whether it is replaced or written
// in place is decided once its turn is ours. Its status in `file_info_`;
// -1 with the error pending.
int SaveSession::OpenExistingFile() {
  HostFiles& files = Files();
  // Non-blocking, so that a pipe nobody reads refuses at once.
  const HostResult<int> opened =
      files.Open(directory_fd_, file_name_, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (opened.error != 0) {
    SetHostFileError(opened.error, "creating", name_);
    return -1;
  }
  const HostResult<struct stat> info = files.Status(opened.value);
  const int error = info.error != 0 ? info.error : files.MakeBlocking(opened.value);
  if (error != 0) {
    SetHostFileError(error, "creating", name_);
    files.Close(opened.value);
    return -1;
  }
  file_info_ = info.value;
  return opened.value;
}

// True when the file whose turn we hold still carries the name, with its
// status as it is now that no other save changes it; false when another save
// replaced it while we waited.
bool SaveSession::StillNamed() {
  HostFiles& files = Files();
  const HostResult<struct stat> held = files.Status(turn_fd_);
  if (held.error != 0) return false;
  file_info_ = held.value;
  const HostResult<struct stat> named =
      files.StatusAt(directory_fd_, file_name_, AT_SYMLINK_NOFOLLOW);
  return named.error == 0 && named.value.st_dev == file_info_.st_dev &&
         named.value.st_ino == file_info_.st_ino;
}

// True when a new file renamed over the world file can be all the old one
// was: the name is its only link, it lies on its directory's file system, and
// the directory lets us rename over it (a sticky directory does only for the
// owner of the file or of the directory) and remove what we make in it.
bool SaveSession::RenameKeepsEverything() {
  if (file_info_.st_nlink != 1 || directory_keeps_all_) return false;
  const HostResult<struct stat> directory = Files().Status(directory_fd_);
  if (directory.error != 0) return false;
  const struct stat& info = directory.value;
  if (info.st_dev != file_info_.st_dev) return false;  // a file mounted on its own
  const uid_t us = geteuid();
  if ((info.st_mode & S_ISVTX) != 0 && us != 0 && us != file_info_.st_uid && us != info.st_uid) {
    return false;
  }
  return true;
}

// A temporary file in the directory for the new contents, with the mode
// `mode` less the umask; the host's error when the directory takes none.
HostResult<int> SaveSession::CreateTemporaryFile(mode_t mode) {
  temporary_name_ = SaveTemporaryName;
  const HostResult<int> made = CreateUniqueFile(directory_fd_, temporary_name_, mode);
  if (made.error != 0) temporary_name_.clear();
  return made;
}

// A temporary file beside the world file that will replace it, with the old
// file's owner, group, mode and exactly its extended attributes (an ACL the
// directory's default gave the new file is taken away again). -1, with
// nothing left behind, when the temporary file cannot be given all of them.
int SaveSession::StartReplacing() {
  HostFiles& files = Files();
  const HostResult<int> made = CreateTemporaryFile(0600);
  if (made.error != 0) return -1;  // the directory takes no new file: in place, then
  const int fd = made.value;
  const mode_t mode = file_info_.st_mode & 07777;
  // The owner first: a change of owner clears the set-id bits the mode then
  // gives back. The mode after the attributes, which may hold an ACL that
  // changes it.
  bool kept = files.ChangeOwner(fd, file_info_.st_uid, file_info_.st_gid) == 0 &&
              MatchExtendedAttributes(turn_fd_, fd) && files.ChangeMode(fd, mode) == 0;
  if (kept) {
    const HostResult<struct stat> given = files.Status(fd);
    kept = given.error == 0 && given.value.st_uid == file_info_.st_uid &&
           given.value.st_gid == file_info_.st_gid && (given.value.st_mode & 07777) == mode &&
           SameExtendedAttributes(turn_fd_, fd);
  }
  if (!kept) {
    files.Close(fd);
    files.Unlink(directory_fd_, temporary_name_);
    temporary_name_.clear();
    return -1;
  }
  durable_ = true;
  return fd;
}

// A whole copy of the world file's old contents; false with the error pending.
bool SaveSession::BackUp() {
  const CopiedFile file{directory_fd_, directory_, file_name_, file_info_, !directory_keeps_all_};
  backup_ = BackUpContents(file, name_);
  return !backup_.name.empty();
}

// Starts writing the world file in place, so that it stays the same file
// (its links, owner, group, mode and attributes with it), after a whole copy
// of its old contents was made; a failure after that keeps the copy and
// names it. Returns a descriptor of the file of its own (the turn's stays
// open until the save ends), or -1.
int SaveSession::StartInPlace() {
  if (!BackUp()) return -1;
  HostFiles& files = Files();
  const HostResult<int> fd = files.Duplicate(turn_fd_);
  const int error = fd.error != 0 ? fd.error : files.Truncate(fd.value, 0);
  if (error != 0) {
    SetHostFileError(error, "writing", name_);
    if (fd.error == 0) files.Close(fd.value);
    return -1;
  }
  durable_ = true;
  return fd.value;
}

// The rename of the temporary file was refused: its contents are written
// into the world file in place instead, with a whole copy of the old ones
// kept meanwhile; the temporary file then goes (End).
void SaveSession::WriteInPlaceFromTemporary() {
  if (!BackUp()) return;
  HostFiles& files = Files();
  const HostResult<int> from =
      files.Open(directory_fd_, temporary_name_, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  int error = from.error;
  if (error == 0) error = files.Truncate(turn_fd_, 0);
  if (error == 0) error = CopyContents(from.value, turn_fd_);
  if (error == 0) error = files.Sync(turn_fd_);
  if (from.error == 0) files.Close(from.value);
  if (error != 0) SetHostFileError(error, "writing", name_);
}

// Everything the save holds closed or removed, and the turn ended: the
// descriptor of the new contents, the world file, the temporary file and the
// directory. The backup is the caller's to remove or keep.
void SaveSession::End() {
  HostFiles& files = Files();
  if (fd_ >= 0) files.Close(fd_);
  fd_ = -1;
  if (turn_fd_ >= 0) files.Close(turn_fd_);
  turn_fd_ = -1;
  if (!temporary_name_.empty()) files.Unlink(directory_fd_, temporary_name_);
  temporary_name_.clear();
  if (directory_fd_ >= 0) files.Close(directory_fd_);
  directory_fd_ = -1;
  directory_.clear();
  file_name_.clear();
  directory_keeps_all_ = false;
  durable_ = false;
}

}  // namespace quorvin
