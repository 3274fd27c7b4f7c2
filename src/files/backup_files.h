// The backups of a world file's old contents that an in-place save makes,
// named after the file they belong to, so that one a killed save left behind
// is found, and named to the user, when that world is next opened or saved.
#pragma once

#include <sys/stat.h>

#include <ostream>
#include <string>
#include <string_view>

namespace quorvin {

// Where the file layer tells the user of a backup left behind while the
// program runs: standard error, unless the program names a stream of its own.
void SetFileNoticeStream(std::ostream& stream);

// The name, ending in "XXXXXX" for CreateUniqueFile, of a backup of the file
// named `file_name` in its directory. Beside the file:
// ".NAME.quorvin-backup-XXXXXX". In the temporary directory, where backups of
// files of many directories meet, the file's device and inode numbers
// (`info`) tell which file it was: ".NAME.DEV-INO.quorvin-backup-XXXXXX". A
// NAME too long for that is cut, so that the backup's name stays within
// NAME_MAX.
std::string BackupPattern(const std::string& file_name, const struct stat* info_in_temporary);

// True when `file_name` (a name in a directory, no slash) is the name of a
// backup that BackupPattern made.
bool IsBackupName(std::string_view file_name);

// The temporary directory, where a backup goes when the file's own directory
// takes none: $TMPDIR, else /tmp.
std::string TemporaryDirectory();

// Tells the user, on the notice stream, of every backup of the world file
// `name` (which lies at `path`, with the status `info`) that a save left
// behind, beside it or in the temporary directory: where it is, what it holds
// and how to put it back. Run while the file's turn is held, so that no save
// of the file is under way; a backup is never removed here.
void TellOfLeftoverBackups(std::string_view name, const std::string& path, const struct stat& info);

// The notice stream back to standard error. Part of ResetWorldFileState.
void ResetBackupFileState();

}  // namespace quorvin
