#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "files/backup_files.h"
#include "files/file_error.h"
#include "files/file_names.h"
#include "files/host_files.h"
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
// Reading, the descriptor is the record's own; writing, it is the save's.
int file_fd = -1;
FileMode file_mode = FileMode::Closed;
// The name the user knows the file by, for the report of a failure.
std::string file_name;
// Writing: the 128-byte buffer and the bytes in it.
std::array<std::uint8_t, TextBufferSize> buffer{};
std::size_t buffer_length = 0;
// Reading: bytes read since input was last served.
std::size_t read_since_serve = 0;
// Writing, and after a failed save until it is abandoned: the save.
std::optional<SaveSession> save;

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
    const HostResult<std::size_t> wrote =
        Files().Write(file_fd, buffer.data() + done, buffer_length - done);
    if (wrote.error != 0) {
      SetHostFileError(wrote.error, "writing", file_name);
    } else if (wrote.value < buffer_length - done) {
      // The host took fewer bytes than asked: the disk is full.
      SetFileError(DiskFull, "writing", file_name, "disk full");
    } else {
      done += wrote.value;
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
  HostFiles& files = Files();
  // The name is handed over whole: a name cut short would open another file.
  // Non-blocking, so that a pipe nobody writes cannot hold the open up.
  const HostResult<int> opened =
      files.Open(AT_FDCWD, std::string(name), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (opened.error != 0) {
    SetHostFileError(opened.error, "opening", name);
    return;
  }
  const int fd = opened.value;
  // Only a regular file is read: a device or a pipe may never end.
  const HostResult<struct stat> info = files.Status(fd);
  if (info.error != 0) {
    SetHostFileError(info.error, "opening", name);
  } else if (S_ISDIR(info.value.st_mode)) {
    SetHostFileError(EISDIR, "opening", name);
  } else if (!S_ISREG(info.value.st_mode)) {
    SetFileError(AccessDenied, "opening", name, "not a regular file");
  } else if (const int error = files.MakeBlocking(fd); error != 0) {
    SetHostFileError(error, "opening", name);
  }
  if (PendingFileError() != 0) {
    files.Close(fd);
    return;
  }
  StartFile(fd, FileMode::Reading, name);
  // Read in a turn of its own, so that no save writes the world meanwhile.
  TurnWait wait;
  if (TakeTurn(fd, false, wait, "opening", name)) {
    TellOfLeftoverBackups(name, FollowWorldPath(name).path, info.value);
  }
}

void OpenForSaving(std::string_view name) {
  if (PendingFileError() != 0) return;
  save.emplace(name);
  if (save->Descriptor() >= 0) StartFile(save->Descriptor(), FileMode::Writing, name);
}

void CloseWorldFile() {
  if (file_mode == FileMode::Closed) return;
  const bool writing = file_mode == FileMode::Writing;
  if (writing && PendingFileError() == 0) Flush();
  // Closing a file that was read ends its turn; the save closes what it wrote.
  if (!writing) {
    if (const int error = Files().Close(file_fd); error != 0) {
      SetHostFileError(error, "closing", file_name);
    }
  }
  ForgetFile();
  // On a failure CheckFileError abandons the save: the temporary file goes,
  // or the backup is kept and named.
  if (writing && PendingFileError() == 0) {
    save->Commit();
    if (PendingFileError() == 0) save.reset();
  }
}

std::string AbandonWorldFile() {
  if (file_mode == FileMode::Reading) Files().Close(file_fd);
  ForgetFile();
  std::string kept = save ? save->Abandon() : std::string();
  save.reset();
  return kept;
}

bool WorldFileOpen() {
  return file_mode != FileMode::Closed;
}

ByteSource& WorldFileSource() {
  // Reads the open WorldFile through the host's files; nothing once a file
  // error is pending, or when the file is not open for reading.
  class FileSource final : public ByteSource {
   public:
    ssize_t Read(std::uint8_t* into, std::size_t size) override {
      if (file_mode != FileMode::Reading || PendingFileError() != 0) return 0;
      const HostResult<std::size_t> got = Files().Read(file_fd, into, size);
      if (got.error != 0) {
        errno = got.error;
        return -1;
      }
      CountRead(got.value);
      return static_cast<ssize_t>(got.value);
    }
    // Reads on from where the reading stands, a chunk at a time, and puts the
    // file's offset back, so that what is left is read again as it comes.
    int CarriageReturnAhead() override {
      if (file_mode != FileMode::Reading || PendingFileError() != 0) return 0;
      HostFiles& files = Files();
      const HostResult<off_t> start = files.Seek(file_fd, 0, SEEK_CUR);
      if (start.error != 0) {
        errno = start.error;
        return -1;
      }
      std::vector<std::uint8_t> chunk(BytesBetweenServes);
      int found = 0;
      int error = 0;
      for (;;) {
        const HostResult<std::size_t> got = files.Read(file_fd, chunk.data(), chunk.size());
        if (got.error != 0) {
          found = -1;
          error = got.error;
        }
        if (got.error != 0 || got.value == 0) break;
        CountRead(got.value);
        if (std::memchr(chunk.data(), CarriageReturn, got.value) != nullptr) {
          found = 1;
          break;
        }
      }
      const HostResult<off_t> back = files.Seek(file_fd, start.value, SEEK_SET);
      if (back.error != 0 || back.value != start.value) {
        errno = back.error;
        return -1;
      }
      errno = error;
      return found;
    }

   private:
    // Every 64 KiB read, input is served.
    static void CountRead(std::size_t got) {
      read_since_serve += got;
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
  AbandonWorldFile();  // a backup it kept stays on the disk
  file_name.clear();
}

}  // namespace quorvin
