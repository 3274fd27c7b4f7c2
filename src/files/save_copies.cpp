/*
 * Carries a file's extended attributes over to another file and makes a durable copy of its
 * contents. BackUpContents opens the old file, has MakeBackupFile pick a directory and create a
 * uniquely named file there, then copies, syncs and closes it. The MadeFile it returns owns an
 * open directory descriptor, which RemoveMadeFile or KeepMadeFile releases. Both attribute
 * functions compare maps filled by ReadAttributes, so the order in which the host lists names does
 * not matter.
 */
#include "files/save_copies.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <map>
#include <random>
#include <string_view>
#include <vector>

#include "files/backup_files.h"
#include "files/file_error.h"
#include "files/world_path.h"

namespace quorvin {
namespace {

using Attributes = std::map<std::string, std::vector<char>>;

// The extended attributes of the file open as `fd`, by name; false when they
// cannot be read. A file system without them has none.
bool ReadAttributes(int fd, Attributes& attributes) {
  HostFiles& files = Files();
  attributes.clear();
  std::vector<char> names;
  for (;;) {
    // A size of 0 asks only for the length. The list can change before the second call fills it,
    // hence the loop and the final resize to what really came.
    const HostResult<std::size_t> size = files.ListAttributes(fd, nullptr, 0);
    if (size.error != 0) return size.error == ENOTSUP;
    names.resize(size.value);
    const HostResult<std::size_t> got = files.ListAttributes(fd, names.data(), names.size());
    if (got.error == 0) {
      names.resize(got.value);
      break;
    }
    if (got.error != ERANGE) return false;  // ERANGE: one was added meanwhile; again
  }
  // The names lie end to end, each closed by a NUL. With user.a and user.bc in 15 bytes, the first
  // key has 6 characters, so the second starts at 7 and the loop ends at 15.
  for (std::size_t at = 0; at < names.size();) {
    const std::string key(names.data() + at);
    at += key.size() + 1;
    std::vector<char>& value = attributes[key];
    for (;;) {
      const HostResult<std::size_t> size = files.GetAttribute(fd, key, nullptr, 0);
      if (size.error != 0) return false;
      value.resize(size.value);
      const HostResult<std::size_t> got = files.GetAttribute(fd, key, value.data(), value.size());
      if (got.error == 0) {
        value.resize(got.value);
        break;
      }
      if (got.error != ERANGE) return false;  // ERANGE: it grew meanwhile; again
    }
  }
  return true;
}

// A new file for the copy of `file`'s old contents: beside it, where it
// stays on the same disk and survives a restart, or in the temporary
// directory when its directory takes no new file (or would keep it for ever).
HostResult<int> MakeBackupFile(const CopiedFile& file, MadeFile& backup) {
  HostFiles& files = Files();
  if (file.beside) {
    // The duplicate is the backup's own, so closing it later leaves the save's directory
    // descriptor open.
    const HostResult<int> directory = files.Duplicate(file.directory_fd);
    if (directory.error == 0) {
      backup.directory_fd = directory.value;
      backup.name = BackupPattern(file.name, nullptr);
      const HostResult<int> made = CreateUniqueFile(backup.directory_fd, backup.name, 0600);
      if (made.error == 0) {
        backup.path = PathIn(file.directory, backup.name);
        return made;
      }
      files.Close(backup.directory_fd);
    }
  }
  const std::string temporary = TemporaryDirectory();
  HostResult<int> made = files.Open(AT_FDCWD, temporary, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (made.error == 0) {
    backup.directory_fd = made.value;
    backup.name = BackupPattern(file.name, &file.info);
    made = CreateUniqueFile(backup.directory_fd, backup.name, 0600);
    if (made.error == 0) {
      backup.path = PathIn(temporary, backup.name);
      return made;
    }
    files.Close(backup.directory_fd);
  }
  // directory_fd may still hold a number closed above. Clearing it keeps RemoveMadeFile in
  // BackUpContents from closing that number a second time.
  backup = MadeFile{};
  return made;
}

}  // namespace

void RemoveMadeFile(MadeFile& file) {
  // The unlink comes before the close because the name is looked up relative to directory_fd.
  if (!file.name.empty()) Files().Unlink(file.directory_fd, file.name);
  KeepMadeFile(file);
}

std::string KeepMadeFile(MadeFile& file) {
  if (file.directory_fd >= 0) Files().Close(file.directory_fd);
  std::string path = std::move(file.path);
  file = MadeFile{};
  return path;
}

HostResult<int> CreateUniqueFile(int directory_fd, std::string& name, mode_t mode) {
  constexpr std::string_view Letters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int Tries = 100;
  static std::mt19937 random(std::random_device{}());
  // The name must have at least six characters, or this unsigned subtraction wraps. For
  // "world.XXXXXX" the suffix starts at 6.
  const std::size_t suffix = name.size() - 6;
  for (int attempt = 0; attempt < Tries; ++attempt) {
    for (std::size_t i = suffix; i < name.size(); ++i)
      name[i] = Letters[random() % Letters.size()];
    const HostResult<int> made =
        Files().Open(directory_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    // O_EXCL turns a taken name into EEXIST, the one error that new letters can cure; success and
    // other errors return at once.
    if (made.error != EEXIST) return made;
  }
  return {-1, EEXIST};
}

// A false result can leave to_fd partly changed, since removals and settings already made are not
// undone.
bool MatchExtendedAttributes(int from_fd, int to_fd) {
  HostFiles& files = Files();
  Attributes wanted;
  Attributes present;
  if (!ReadAttributes(from_fd, wanted) || !ReadAttributes(to_fd, present)) return false;
  for (const auto& [key, value] : present) {
    if (wanted.count(key) == 0 && files.RemoveAttribute(to_fd, key) != 0) return false;
  }
  for (const auto& [key, value] : wanted) {
    if (files.SetAttribute(to_fd, key, value.data(), value.size()) != 0) return false;
  }
  return true;
}

bool SameExtendedAttributes(int one_fd, int other_fd) {
  Attributes one;
  Attributes other;
  return ReadAttributes(one_fd, one) && ReadAttributes(other_fd, other) && one == other;
}

int CopyContents(int from_fd, int to_fd) {
  HostFiles& files = Files();
  std::array<char, 65536> chunk{};
  for (;;) {
    const HostResult<std::size_t> got = files.Read(from_fd, chunk.data(), chunk.size());
    if (got.error != 0) return got.error;
    if (got.value == 0) return 0;
    for (std::size_t done = 0; done < got.value;) {
      const HostResult<std::size_t> wrote =
          files.Write(to_fd, chunk.data() + done, got.value - done);
      if (wrote.error != 0) return wrote.error;
      // A write that takes nothing yet reports no error would repeat for ever, so it counts as a
      // full disk.
      if (wrote.value == 0) return ENOSPC;
      done += wrote.value;
    }
  }
}

MadeFile BackUpContents(const CopiedFile& file, std::string_view name) {
  HostFiles& files = Files();
  const HostResult<int> from =
      files.Open(file.directory_fd, file.name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (from.error != 0) {
    SetHostFileError(from.error, "backing up", name);
    return {};
  }
  MadeFile backup;
  const HostResult<int> to = MakeBackupFile(file, backup);
  int error = to.error != 0 ? to.error : CopyContents(from.value, to.value);
  files.Close(from.value);
  if (to.error == 0) {
    // The first error is the one kept, but the descriptor is closed in either case. A failed close
    // also spoils the backup, because some file systems report a lost write only then.
    if (error == 0) error = files.Sync(to.value);
    const int closed = files.Close(to.value);
    if (error == 0) error = closed;
  }
  if (error != 0) {
    RemoveMadeFile(backup);
    SetHostFileError(error, "backing up", name);
    return {};
  }
  // The backup's name must be on the disk too before the old contents go.
  // Some file systems cannot sync a directory; the copy itself is durable.
  files.Sync(backup.directory_fd);
  return backup;
}

}  // namespace quorvin
