// Questions about file names that the user gives.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace quorvin {

// True when some character of `text` is `ch`.
bool ContainsChar(std::string_view text, char ch);
// True when `name` can be handed to the file system: names are handed over
// whole (a name cut short would name another file), so an empty one or one
// with a NUL byte in it cannot be; nor can one outside the world folder.
bool HostTakesName(std::string_view name);
// Where world files may be, for a host that keeps no others: the page keeps
// only its library (its current directory), and a file written anywhere else
// would be gone after a reload. Once it is set, a name (its symbolic links
// followed) that lies outside `folder` and the folders below it, or that
// names one of the save's own temporary files, is not a world file's name:
// it counts as no file, and no world is written under it. Empty, as it starts
// (and as the window keeps it): every folder. Like the backend, a choice of
// the host that no reset of the program's state undoes.
void SetWorldFolder(const std::string& folder);
// True when `name` lies in the world folder (always, when none is set).
bool InWorldFolder(std::string_view name);
// True when `name` names a regular file, symbolic links followed (hidden files count).
bool FileExists(std::string_view name);
// True when a world could be written under that name, found without changing
// anything that exists: a new name is tried by making an empty file of it
// (which EraseFile then removes); an existing name must be a regular file
// that may be written, and is left as it is. A read-only file (no write
// permission bits) is refused whoever asks, root included.
bool ProbeCreate(std::string_view name);
// Deletes `name` when it is the file the last ProbeCreate made; any other
// name is left alone. A failure is left pending for CheckFileError.
void EraseFile(std::string_view name);
// True when `info` has no write permission bits: read-only for everyone, like
// a PC file with the read-only attribute.
bool IsReadOnly(const struct stat& info);

// Forgets the file the last probe made. Part of ResetWorldFileState.
void ResetFileNameState();

}  // namespace quorvin
