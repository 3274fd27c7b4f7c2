/*
 * Names the backups of world files, recognises such names again, and tells the user how to restore
 * backups that an interrupted save left. One pattern serves both making and finding: a fixed part,
 * then X characters that a real backup replaces with letters or digits. Backups are sought beside
 * the world file and in the temporary directory, and the notices go to one shared stream.
 */
#include "files/backup_files.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "files/host_files.h"
#include "files/world_path.h"

namespace quorvin {
namespace {

// What makes a file a backup, before its six unique characters.
constexpr std::string_view BackupMark = ".quorvin-backup-";
constexpr std::size_t UniqueLength = 6;

// Where notices go.
std::ostream* notice_stream = &std::cerr;

// True when the entry `entry` of a directory is a backup made from `pattern`.
bool MadeFrom(const std::string& entry, const std::string& pattern) {
  // Cannot wrap below zero, since BackupPattern ends every pattern with UniqueLength X's.
  const std::size_t fixed = pattern.size() - UniqueLength;
  if (entry.size() != pattern.size() || entry.compare(0, fixed, pattern, 0, fixed) != 0) {
    return false;
  }
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(fixed), entry.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The backups made from `pattern` in `directory`, as paths the user is
// shown, sorted; none when the directory cannot be read.
std::vector<std::string> BackupsIn(const std::string& directory, const std::string& pattern) {
  std::vector<std::string> found;
  for (const std::string& entry : Files().ListDirectory(directory).value) {
    if (MadeFrom(entry, pattern)) found.push_back(PathIn(directory, entry));
  }
  // Directory order is arbitrary; sorting keeps the notices in a steady order.
  std::sort(found.begin(), found.end());
  return found;
}

// `path` as one word of a shell command line.
std::string ShellWord(std::string path) {
  // Quotes do not stop cp or rm from taking a leading dash as an option. The path must not be
  // empty, as front() needs a character.
  if (path.front() == '-') path.insert(0, "./");
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the word, adds \' and reopens
  // it: it's becomes 'it'\''s'.
  for (const char c : path)
    word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace

bool IsBackupName(std::string_view file_name) {
  // Keeps the unsigned subtraction below from wrapping; the mark and tail take 16 + 6 = 22
  // characters.
  if (file_name.size() < BackupMark.size() + UniqueLength) return false;
  const std::size_t mark = file_name.size() - UniqueLength - BackupMark.size();
  return file_name.substr(mark, BackupMark.size()) == BackupMark &&
         std::all_of(file_name.end() - UniqueLength, file_name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Only the address is kept, so the stream must outlive every later notice.
void SetFileNoticeStream(std::ostream& stream) {
  notice_stream = &stream;
}

// For life.wld this gives .life.wld.quorvin-backup-XXXXXX; with device 5 and inode 77 it gives
// .life.wld.5-77.quorvin-backup-XXXXXX. The numbers tell apart worlds of the same name from
// different directories.
std::string BackupPattern(const std::string& file_name, const struct stat* info_in_temporary) {
  std::string tag;
  if (info_in_temporary != nullptr) {
    tag.append(".").append(std::to_string(info_in_temporary->st_dev));
    tag.append("-").append(std::to_string(info_in_temporary->st_ino));
  }
  // A long file name is cut, never the tag, mark or X's. With a NAME_MAX of 255 and no tag, 232
  // bytes of it fit.
  const std::size_t room = NAME_MAX - 1 - tag.size() - BackupMark.size() - UniqueLength;
  std::string pattern(".");
  pattern.append(file_name, 0, room).append(tag).append(BackupMark);
  return pattern.append(UniqueLength, 'X');
}

std::string TemporaryDirectory() {
  const char* temporary = std::getenv("TMPDIR");
  return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
}

void TellOfLeftoverBackups(std::string_view name, const std::string& path,
                           const struct stat& info) {
  const std::string file_name = NameInDirectory(path);
  std::vector<std::string> backups =
      BackupsIn(DirectoryOf(path), BackupPattern(file_name, nullptr));
  // The info must be that of the world file itself, as its device and inode are part of the name
  // sought.
  for (const std::string& kept : BackupsIn(TemporaryDirectory(), BackupPattern(file_name, &info)))
    backups.push_back(kept);
  const std::string world(name);
  for (const std::string& backup : backups) {
    *notice_stream << "A backup of '" << world << "' from an interrupted save is kept in '"
                   << backup << "'; it holds the world as it was before that save, and '" << world
                   << "' may have been cut short.\n"
                   << "To restore it: cp " << ShellWord(backup) << " " << ShellWord(world)
                   << " && rm " << ShellWord(backup) << "\n"
                   << std::flush;
  }
}

void ResetBackupFileState() {
  notice_stream = &std::cerr;
}

}  // namespace quorvin
