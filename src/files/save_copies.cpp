#include "files/save_copies.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "files/file_error.h"
#include "files/file_system.h"
#include "files/world_path.h"

namespace quorvin {
namespace {

// The value of attribute `key` of `path`; false when it cannot be read.
bool ReadAttribute(const std::string& path, const char* key, std::vector<char>& value) {
  for (;;) {
    const ssize_t size = getxattr(path.c_str(), key, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = getxattr(path.c_str(), key, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile; again
  }
}

// The backup file: beside the world file, where it stays on the same disk and
// survives a restart, or in the temporary directory when that is not allowed.
int MakeBackupFile(const std::string& path, std::string& backup) {
  backup = DirectoryOf(path) + "/.quorvin-backup-XXXXXX";
  int fd = mkstemp(backup.data());
  if (fd >= 0) return fd;
  const char* temporary = std::getenv("TMPDIR");
  backup = std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
           "/quorvin-backup-XXXXXX";
  fd = mkstemp(backup.data());
  if (fd < 0) backup.clear();
  return fd;
}

// Copies everything from `from_fd` to `to_fd`; the host error, or 0.
int CopyBytes(int from_fd, int to_fd) {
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

}  // namespace

int CreateUniqueFile(std::string& pattern, mode_t mode) {
  constexpr std::string_view Letters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int Tries = 100;
  static std::mt19937 random(std::random_device{}());
  const std::size_t suffix = pattern.size() - 6;
  for (int attempt = 0; attempt < Tries; ++attempt) {
    for (std::size_t i = suffix; i < pattern.size(); ++i)
      pattern[i] = Letters[random() % Letters.size()];
    const int fd = open(pattern.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool CopyExtendedAttributes(const std::string& from_path, int to_fd) {
  ssize_t size = listxattr(from_path.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // a file system without them: none to copy
  std::vector<char> names(static_cast<std::size_t>(size));
  size = listxattr(from_path.c_str(), names.data(), names.size());
  if (size < 0) return false;
  names.resize(static_cast<std::size_t>(size));
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* key = names.data() + at;
    if (!ReadAttribute(from_path, key, value)) return false;
    if (fsetxattr(to_fd, key, value.data(), value.size(), 0) != 0) return false;
    at += std::string_view(key).size() + 1;
  }
  return true;
}

std::string BackUpContents(const std::string& path, std::string_view name) {
  const FileCalls& calls = CurrentFileCalls();
  const int from = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (from < 0) {
    SetHostFileError(errno, "backing up", name);
    return {};
  }
  std::string backup;
  const int to = MakeBackupFile(path, backup);
  int error = to < 0 ? errno : CopyBytes(from, to);
  ::close(from);
  if (to >= 0) {
    if (error == 0 && calls.fsync(to) != 0) error = errno;
    if (calls.close(to) != 0 && error == 0) error = errno;
  }
  if (error != 0) {
    if (!backup.empty()) unlink(backup.c_str());
    SetHostFileError(error, "backing up", name);
    return {};
  }
  // The backup's name must be on the disk too before the old contents go.
  const int directory = open(DirectoryOf(backup).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    if (fsync(directory) != 0) {
      // Some file systems cannot sync a directory; the copy itself is durable.
    }
    ::close(directory);
  }
  return backup;
}

}  // namespace quorvin
