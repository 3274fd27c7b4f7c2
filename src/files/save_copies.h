// The copies a save makes so that it keeps what the world file is: the
// extended attributes of a file that is replaced, and the old contents of a
// file that is written in place.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quorvin {

// Makes a new file for writing from `pattern`, a path ending in "XXXXXX"
// that is replaced by random characters (tried again while the name is
// taken), with the permission bits `mode` less the umask, as for any new
// file. Returns the descriptor, or -1 with errno set when no file can be made.
int CreateUniqueFile(std::string& pattern, mode_t mode);

// Gives the file open as `to_fd` every extended attribute of the file at
// `from_path`. False when one of them cannot be read or given (the file
// system of `to_fd` takes none, or a name space is closed to us).
bool CopyExtendedAttributes(const std::string& from_path, int to_fd);

// Copies the regular file at `path` into a new backup file, beside it when
// its directory takes new files and in the temporary directory otherwise, and
// makes the copy durable. Returns the backup's path; on a failure the partial
// copy is removed, the host error is left pending as "backing up" `name`, and
// the result is empty.
std::string BackUpContents(const std::string& path, std::string_view name);

}  // namespace quorvin
