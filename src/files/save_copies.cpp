#include "files/save_copies.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <random>
#include <string_view>
#include <vector>

#include "files/backup_files.h"
#include "files/file_error.h"
#include "files/file_system.h"
#include "files/world_path.h"

namespace quorvin {
namespace {

using Attributes = std::map<std::string, std::vector<char>>;

// The extended attributes of the file open as `fd`, by name; false when they
// cannot be read. A file system without them has none.
bool ReadAttributes(int fd, Attributes& attributes) {
  attributes.clear();
  std::vector<char> names;
  for (;;) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;  // ERANGE: one was added meanwhile; again
  }
  for (std::size_t at = 0; at < names.size();) {
    const std::string key(names.data() + at);
    at += key.size() + 1;
    std::vector<char>& value = attributes[key];
    for (;;) {
      const ssize_t size = fgetxattr(fd, key.c_str(), nullptr, 0);
      if (size < 0) return false;
      value.resize(static_cast<std::size_t>(size));
      const ssize_t got = fgetxattr(fd, key.c_str(), value.data(), value.size());
      if (got >= 0) {
        value.resize(static_cast<std::size_t>(got));
        break;
      }
      if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile; again
    }
  }
  return true;
}

// A new file for the copy of `file`'s old contents: beside it, where it
// stays on the same disk and survives a restart, or in the temporary
// directory when its directory takes no new file (or would keep it for ever).
int MakeBackupFile(const CopiedFile& file, MadeFile& backup) {
  if (file.beside) {
    backup.directory_fd = DuplicateDescriptor(file.directory_fd);
    backup.name = BackupPattern(file.name, nullptr);
    const int fd =
        backup.directory_fd < 0 ? -1 : CreateUniqueFile(backup.directory_fd, backup.name, 0600);
    if (fd >= 0) {
      backup.path = PathIn(file.directory, backup.name);
      return fd;
    }
    if (backup.directory_fd >= 0) ::close(backup.directory_fd);
  }
  const std::string temporary = TemporaryDirectory();
  backup.directory_fd = open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  backup.name = BackupPattern(file.name, &file.info);
  const int fd =
      backup.directory_fd < 0 ? -1 : CreateUniqueFile(backup.directory_fd, backup.name, 0600);
  if (fd >= 0) {
    backup.path = PathIn(temporary, backup.name);
    return fd;
  }
  const int error = errno;
  if (backup.directory_fd >= 0) ::close(backup.directory_fd);
  backup = MadeFile{};
  errno = error;
  return -1;
}

}  // namespace

void RemoveMadeFile(MadeFile& file) {
  if (!file.name.empty()) unlinkat(file.directory_fd, file.name.c_str(), 0);
  KeepMadeFile(file);
}

std::string KeepMadeFile(MadeFile& file) {
  if (file.directory_fd >= 0) ::close(file.directory_fd);
  std::string path = std::move(file.path);
  file = MadeFile{};
  return path;
}

int DuplicateDescriptor(int fd) {
  // Not F_DUPFD_CLOEXEC, which the browser's file system does not know.
  const int copy = dup(fd);
  if (copy >= 0) fcntl(copy, F_SETFD, FD_CLOEXEC);
  return copy;
}

int CreateUniqueFile(int directory_fd, std::string& name, mode_t mode) {
  constexpr std::string_view Letters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int Tries = 100;
  static std::mt19937 random(std::random_device{}());
  const std::size_t suffix = name.size() - 6;
  for (int attempt = 0; attempt < Tries; ++attempt) {
    for (std::size_t i = suffix; i < name.size(); ++i)
      name[i] = Letters[random() % Letters.size()];
    const int fd = openat(directory_fd, name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool MatchExtendedAttributes(int from_fd, int to_fd) {
  Attributes wanted;
  Attributes present;
  if (!ReadAttributes(from_fd, wanted) || !ReadAttributes(to_fd, present)) return false;
  for (const auto& [key, value] : present) {
    if (wanted.count(key) == 0 && fremovexattr(to_fd, key.c_str()) != 0) return false;
  }
  for (const auto& [key, value] : wanted) {
    if (fsetxattr(to_fd, key.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

bool SameExtendedAttributes(int one_fd, int other_fd) {
  Attributes one;
  Attributes other;
  return ReadAttributes(one_fd, one) && ReadAttributes(other_fd, other) && one == other;
}

int CopyContents(int from_fd, int to_fd) {
  const FileCalls& calls = CurrentFileCalls();
  std::array<char, 65536> chunk{};
  for (;;) {
    const ssize_t got = calls.read(from_fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(got)) {
      const ssize_t wrote =
          calls.write(to_fd, chunk.data() + done, static_cast<std::size_t>(got) - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return errno;
      if (wrote == 0) return ENOSPC;
      done += static_cast<std::size_t>(wrote);
    }
  }
}

MadeFile BackUpContents(const CopiedFile& file, std::string_view name) {
  const FileCalls& calls = CurrentFileCalls();
  const int from =
      openat(file.directory_fd, file.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (from < 0) {
    SetHostFileError(errno, "backing up", name);
    return {};
  }
  MadeFile backup;
  const int to = MakeBackupFile(file, backup);
  int error = to < 0 ? errno : CopyContents(from, to);
  ::close(from);
  if (to >= 0) {
    if (error == 0 && calls.fsync(to) != 0) error = errno;
    if (calls.close(to) != 0 && error == 0) error = errno;
  }
  if (error != 0) {
    RemoveMadeFile(backup);
    SetHostFileError(error, "backing up", name);
    return {};
  }
  // The backup's name must be on the disk too before the old contents go.
  if (fsync(backup.directory_fd) != 0) {
    // Some file systems cannot sync a directory; the copy itself is durable.
  }
  return backup;
}

}  // namespace quorvin
