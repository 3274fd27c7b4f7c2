// Questions about file names that the user gives.
#pragma once

#include <sys/stat.h>

#include <string_view>

namespace quorvin {

// True when some character of `text` is `ch`.
bool ContainsChar(std::string_view text, char ch);
// True when `name` can be handed to the file system: names are handed over
// whole (a name cut short would name another file), so an empty one or one
// with a NUL byte in it cannot be.
bool HostTakesName(std::string_view name);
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
