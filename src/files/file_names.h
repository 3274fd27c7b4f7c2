// Questions about file names that the user gives.
#pragma once

#include <string_view>

namespace quorvin {

// True when some character of `text` is `ch`.
bool ContainsChar(std::string_view text, char ch);
// True when `name` names a regular file, symbolic links followed (hidden files count).
bool FileExists(std::string_view name);
// True when a file of that name could be created (or emptied) and is then found.
bool ProbeCreate(std::string_view name);
// Deletes the file `name`; a failure is left pending for CheckFileError.
void EraseFile(std::string_view name);

}  // namespace quorvin
