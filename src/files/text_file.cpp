#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/backup_files.h"
#include "files/file_error.h"
#include "files/file_names.h"
#include "files/file_system.h"
#include "files/save_turns.h"
#include "files/world_path.h"
#include "files/world_save.h"
#include "platform/keyboard.h"

namespace quorvin {
namespace {

// Input is served once per 64 KiB read: a large file takes a while, and the
// window, Ctrl-Break and the stop signals must not wait for it.
constexpr std::size_t BytesBetweenServes = 65536;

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

void Flush() {
  std::size_t done = 0;
  while (done < buffer_length && PendingFileError() == 0) {
    const ssize_t wrote =
        CurrentFileCalls().write(file_fd, buffer.data() + done, buffer_length - done);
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

}  // namespace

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
  // Read in a turn of its own, so that no save writes the world meanwhile.
  TurnWait wait;
  if (TakeTurn(fd, false, wait, "opening", name)) {
    TellOfLeftoverBackups(name, FollowWorldPath(name).path, info);
  }
}

void OpenForSaving(std::string_view name) {
  if (PendingFileError() != 0) return;
  const int fd = StartSave(name);
  if (fd >= 0) StartFile(fd, FileMode::Writing, name);
}

void CloseWorldFile() {
  if (file_mode == FileMode::Closed) return;
  const bool writing = file_mode == FileMode::Writing;
  if (writing && PendingFileError() == 0) Flush();
  // The new contents must be on the disk before they take the old file's
  // place, or before the copy of the old ones goes.
  if (writing && SaveMustBeDurable() && PendingFileError() == 0 &&
      CurrentFileCalls().fsync(file_fd) != 0) {
    SetHostFileError(errno, "writing", file_name);
  }
  // Closing a file that was read ends its turn.
  if (CurrentFileCalls().close(file_fd) != 0) SetHostFileError(errno, "closing", file_name);
  ForgetFile();
  // On a failure CheckFileError removes the temporary file, or keeps and names the backup.
  if (writing && PendingFileError() == 0) FinishSave(file_name);
}

std::string AbandonWorldFile() {
  if (file_fd >= 0) ::close(file_fd);
  ForgetFile();
  return AbandonSave();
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
      const ssize_t got = CurrentFileCalls().read(file_fd, into, size);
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
        const ssize_t got = CurrentFileCalls().read(file_fd, chunk.data(), chunk.size());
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
  AbandonSave();  // a backup it kept stays on the disk
  file_name.clear();
  SetFileCalls(StandardFileCalls());
}

}  // namespace quorvin
