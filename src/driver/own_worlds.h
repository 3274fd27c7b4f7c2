// The user's own folder of worlds, where the desktop menu starts the program
// (quorvin --worlds): ${XDG_DATA_HOME:-$HOME/.local/share}/quorvin/worlds,
// made on the first start with copies of the example worlds in it.
#pragma once

#include <string>

namespace quorvin {

// The folder: under XDG_DATA_HOME when that is an absolute path, else under
// .local/share in the home directory (HOME when it is an absolute path, else
// the user's entry in the password database). Empty when no home is known.
std::string OwnWorldsFolder();

// Makes the folder when it does not exist yet (with the folders above it
// that are missing, open to the user alone), copies every example world into
// it then, and makes it the current directory. A copy takes its name only
// once it is whole and on the disk, and never replaces a file that has the
// name by then. Any failure ends the program with the file error's code
// (CheckFileError).
void EnterOwnWorlds();

// Where EnterOwnWorlds takes the example worlds from. Empty, as the program
// starts: share/quorvin/worlds beside the program's own bin folder, else
// where the build installs them. No program state (ResetProgramState leaves
// it): tests name a folder of their own and set it back to empty.
void SetExampleWorldsFolder(std::string folder);

}  // namespace quorvin
