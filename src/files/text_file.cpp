#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/file_names.h"
#include "files/file_system.h"
#include "files/save_copies.h"
#include "files/world_path.h"
#include "platform/keyboard.h"

namespace quorvin {
namespace {

// Input is served once per 64 KiB read: a large file takes a while, and the
// window, Ctrl-Break and the stop signals must not wait for it.
constexpr std::size_t BytesBetweenServes = 65536;
// The temporary file a save writes beside the world file before it renames it
// into place; its last six characters are made unique when it is created.
constexpr std::string_view SaveTemporaryName = "/.quorvin-save-XXXXXX";

// The host calls in use; tests replace them through SetFileCalls.
FileCalls current_calls = StandardFileCalls();

enum class FileMode { Closed, Reading, Writing };

// The world file record: its host descriptor (-1 when closed) and its mode.
int file_fd = -1;
FileMode file_mode = FileMode::Closed;
// The name the user knows the file by, for the report of a failure.
std::string file_name;
// Writing: the 128-byte buffer and the bytes in it.
std::array<std::uint8_t, TextBufferSize> buffer{};
std::size_t buffer_length = 0;
// Reading: bytes read since input was last served.
std::size_t read_since_serve = 0;
// Writing through a temporary file: its path, and the path it replaces at the close.
std::string temporary_path;
std::string replaced_path;
// Writing in place: the whole copy of the old contents, kept until the new
// ones are completely on the disk.
std::string backup_path;

void StartFile(int fd, FileMode mode, std::string_view name) {
  file_fd = fd;
  file_mode = mode;
  file_name = name;
  buffer_length = 0;
  read_since_serve = 0;
}

void ForgetFile() {
  file_fd = -1;
  file_mode = FileMode::Closed;
  buffer_length = 0;
}

void RemoveTemporaryFile() {
  if (!temporary_path.empty()) unlink(temporary_path.c_str());
  temporary_path.clear();
  replaced_path.clear();
}

void Flush() {
  std::size_t done = 0;
  while (done < buffer_length && PendingFileError() == 0) {
    const ssize_t wrote = current_calls.write(file_fd, buffer.data() + done, buffer_length - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      SetHostFileError(errno, "writing", file_name);
    } else if (static_cast<std::size_t>(wrote) < buffer_length - done) {
      // The host took fewer bytes than asked: the disk is full.
      SetFileError(DiskFull, "writing", file_name, "disk full");
    } else {
      done += static_cast<std::size_t>(wrote);
    }
  }
  buffer_length = 0;
}

void WriteByte(std::uint8_t byte) {
  if (file_mode != FileMode::Writing || PendingFileError() != 0) return;
  buffer[buffer_length++] = byte;
  if (buffer_length == buffer.size()) Flush();
}

// A new world file at `path` (which does not exist yet): made as a temporary
// file beside it and renamed into place at the close, so that no half-written
// file ever carries the name; made directly when the directory takes no
// temporary file (the open then reports why it cannot be made).
void CreateWorldFile(std::string_view name, const std::string& path) {
  // Made with the mode any new file gets (0666 less the umask).
  std::string temporary = DirectoryOf(path) + std::string(SaveTemporaryName);
  int fd = CreateUniqueFile(temporary, 0666);
  if (fd >= 0) {
    StartFile(fd, FileMode::Writing, name);
    temporary_path = temporary;
    replaced_path = path;
    return;
  }
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    SetHostFileError(errno, "creating", name);
    return;
  }
  StartFile(fd, FileMode::Writing, name);
}

// True when a new file renamed over the regular file at `path` (status
// `info`) can be all the old one was: the name is its only link, it lies on
// its directory's file system, and the directory lets us rename over it (a
// sticky directory does only for the owner of the file or of the directory).
bool RenameKeepsEverything(const std::string& path, const struct stat& info) {
  if (info.st_nlink != 1) return false;
  struct stat directory {};
  if (stat(DirectoryOf(path).c_str(), &directory) != 0) return false;
  if (directory.st_dev != info.st_dev) return false;  // a file mounted on its own
  const uid_t us = geteuid();
  if ((directory.st_mode & S_ISVTX) != 0 && us != 0 && us != info.st_uid &&
      us != directory.st_uid) {
    return false;
  }
  return true;
}

// Starts writing a temporary file beside `path` that will replace it, with
// the old file's owner, group, mode and extended attributes. False, with
// nothing left behind, when the temporary file cannot be given all of them.
bool StartReplacing(std::string_view name, const std::string& path, const struct stat& info) {
  std::string temporary = DirectoryOf(path) + std::string(SaveTemporaryName);
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;  // the directory takes no new file: in place, then
  const mode_t mode = info.st_mode & 07777;
  struct stat made {};
  // The owner first: a change of owner clears the set-id bits the mode then gives back.
  const bool kept = fchown(fd, info.st_uid, info.st_gid) == 0 && fchmod(fd, mode) == 0 &&
                    CopyExtendedAttributes(path, fd) && fstat(fd, &made) == 0 &&
                    made.st_uid == info.st_uid && made.st_gid == info.st_gid &&
                    (made.st_mode & 07777) == mode;
  if (!kept) {
    ::close(fd);
    unlink(temporary.c_str());
    return false;
  }
  StartFile(fd, FileMode::Writing, name);
  temporary_path = temporary;
  replaced_path = path;
  return true;
}

// Starts writing the regular file open as `fd` in place, so that it stays the
// same file (its links, owner, group, mode and attributes with it). A whole
// copy of its old contents is made first and kept until the new ones are on
// the disk; a failure after that keeps the copy and names it.
void WriteInPlace(int fd, std::string_view name, const std::string& path) {
  std::string backup = BackUpContents(path, name);
  if (backup.empty()) {
    ::close(fd);
    return;
  }
  StartFile(fd, FileMode::Writing, name);
  backup_path = std::move(backup);
  if (ftruncate(fd, 0) != 0) SetHostFileError(errno, "writing", name);
}

}  // namespace

const FileCalls& StandardFileCalls() {
  static const FileCalls calls{
      [](int fd, void* data, std::size_t bytes) { return ::read(fd, data, bytes); },
      [](int fd, const void* data, std::size_t bytes) { return ::write(fd, data, bytes); },
      [](int fd) { return ::fsync(fd); },
      [](int fd) { return ::close(fd); },
      [](const char* from, const char* to) { return ::rename(from, to); },
  };
  return calls;
}

const FileCalls& CurrentFileCalls() {
  return current_calls;
}
void SetFileCalls(const FileCalls& calls) {
  current_calls = calls;
}

void OpenForReading(std::string_view name) {
  if (PendingFileError() != 0) return;
  if (!HostTakesName(name)) {
    SetHostFileError(ENOENT, "opening", name);
    return;
  }
  // The name is handed over whole: a name cut short would open another file.
  // Non-blocking, so that a pipe nobody writes cannot hold the open up.
  const int fd = open(std::string(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    SetHostFileError(errno, "opening", name);
    return;
  }
  // Only a regular file is read: a device or a pipe may never end.
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    SetHostFileError(errno, "opening", name);
  } else if (S_ISDIR(info.st_mode)) {
    SetHostFileError(EISDIR, "opening", name);
  } else if (!S_ISREG(info.st_mode)) {
    SetFileError(AccessDenied, "opening", name, "not a regular file");
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    SetHostFileError(errno, "opening", name);
  }
  if (PendingFileError() != 0) {
    ::close(fd);
    return;
  }
  StartFile(fd, FileMode::Reading, name);
}

void OpenForSaving(std::string_view name) {
  if (PendingFileError() != 0) return;
  if (!HostTakesName(name)) {
    SetHostFileError(ENOENT, "creating", name);
    return;
  }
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
  if (!target.exists) {
    CreateWorldFile(name, target.path);
    return;
  }
  // No write permission bits: read-only for everyone, root included.
  if (IsReadOnly(target.info)) {
    SetHostFileError(EACCES, "creating", name);
    return;
  }
  // Opened as it is, not emptied: whether it is replaced or written in place
  // is decided below. Non-blocking, so that a pipe nobody reads refuses at once.
  const int fd = open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    SetHostFileError(errno, "creating", name);
    return;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    SetHostFileError(errno, "creating", name);
    ::close(fd);
    return;
  }
  // A device or a pipe has no old contents to lose: written as it is.
  if (!S_ISREG(info.st_mode)) {
    StartFile(fd, FileMode::Writing, name);
    return;
  }
  if (RenameKeepsEverything(target.path, info) && StartReplacing(name, target.path, info)) {
    ::close(fd);
    return;
  }
  WriteInPlace(fd, name, target.path);
}

void CloseWorldFile() {
  if (file_mode == FileMode::Closed) return;
  const bool writing = file_mode == FileMode::Writing;
  if (writing && PendingFileError() == 0) Flush();
  const bool replacing = !temporary_path.empty();
  // The new contents must be on the disk before they take the old file's
  // place, or before the copy of the old ones goes.
  if ((replacing || !backup_path.empty()) && PendingFileError() == 0 &&
      current_calls.fsync(file_fd) != 0) {
    SetHostFileError(errno, "writing", file_name);
  }
  if (current_calls.close(file_fd) != 0) SetHostFileError(errno, "closing", file_name);
  ForgetFile();
  // On a failure CheckFileError removes the temporary file, or keeps and names the backup.
  if (PendingFileError() != 0) return;
  if (replacing) {
    if (current_calls.rename(temporary_path.c_str(), replaced_path.c_str()) != 0) {
      SetHostFileError(errno, "replacing", file_name);
      return;
    }
    temporary_path.clear();
    replaced_path.clear();
  }
  if (!backup_path.empty()) {
    unlink(backup_path.c_str());
    backup_path.clear();
  }
}

std::string AbandonWorldFile() {
  if (file_fd >= 0) ::close(file_fd);
  ForgetFile();
  RemoveTemporaryFile();
  std::string kept = std::move(backup_path);
  backup_path.clear();
  return kept;
}

bool WorldFileOpen() {
  return file_mode != FileMode::Closed;
}

ByteSource& WorldFileSource() {
  // Reads the open WorldFile through the host calls; nothing once a file
  // error is pending, or when the file is not open for reading.
  class FileSource final : public ByteSource {
   public:
    ssize_t Read(std::uint8_t* into, std::size_t size) override {
      if (file_mode != FileMode::Reading || PendingFileError() != 0) return 0;
      const ssize_t got = current_calls.read(file_fd, into, size);
      if (got > 0) CountRead(got);
      return got;
    }
    // Reads on from where the reading stands, a chunk at a time, and puts the
    // file's offset back, so that what is left is read again as it comes.
    int CarriageReturnAhead() override {
      if (file_mode != FileMode::Reading || PendingFileError() != 0) return 0;
      const off_t start = lseek(file_fd, 0, SEEK_CUR);
      if (start < 0) return -1;
      std::vector<std::uint8_t> chunk(BytesBetweenServes);
      int found = 0;
      for (;;) {
        const ssize_t got = current_calls.read(file_fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) found = -1;
        if (got <= 0) break;
        CountRead(got);
        if (std::memchr(chunk.data(), CarriageReturn, static_cast<std::size_t>(got)) != nullptr) {
          found = 1;
          break;
        }
      }
      const int error = errno;
      if (lseek(file_fd, start, SEEK_SET) != start) return -1;
      errno = error;
      return found;
    }

   private:
    // Every 64 KiB read, input is served.
    static void CountRead(ssize_t got) {
      read_since_serve += static_cast<std::size_t>(got);
      if (read_since_serve >= BytesBetweenServes) {
        read_since_serve = 0;
        ServeInput();
      }
    }
  };
  static FileSource source;
  return source;
}

ByteSink& WorldFileSink() {
  class FileSink final : public ByteSink {
   public:
    void Write(std::string_view bytes) override { WriteText(bytes); }
  };
  static FileSink sink;
  return sink;
}

void WriteText(std::string_view text) {
  for (const char c : text)
    WriteByte(static_cast<std::uint8_t>(c));
}

void ResetTextFileState() {
  if (file_fd >= 0) ::close(file_fd);
  ForgetFile();
  RemoveTemporaryFile();
  backup_path.clear();
  file_name.clear();
  current_calls = StandardFileCalls();
}

}  // namespace quorvin
