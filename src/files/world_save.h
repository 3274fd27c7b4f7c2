// How a save writes the world file, so that the old world or the new one is
// whole under some name at every moment and the file stays what it was.
//
// Symbolic links are followed (not one another user planted in a shared
// sticky directory). An existing regular file is saved in its turn
// (save_turns.h): saves of one file that run at once wait for one another.
// A new file, or one the rename keeps everything of (one link, owner, group,
// mode, exactly its extended attributes and ACL, a rename the directory
// allows), is written as a temporary file beside it that replaces it at the
// end; where that rename is then refused (the file is a mount point, say),
// the new contents are written in place from the temporary file. Any other
// regular file is written in place after a whole copy of its old contents was
// made (backup_files.h), which goes once the new contents are on the disk. A
// device or pipe is written as it is. A file without write permission bits is
// refused (code 5) for everyone. Everything is reached through a descriptor
// of the file's directory, so that the temporary file's name always fits.
#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// True when `file_name` (a name in a directory, no slash) is one a save
// makes for itself: its temporary file, or a backup of old contents.
bool IsSaveFileName(std::string_view file_name);

// Starts saving the world file `name`: returns the descriptor the new
// contents are to be written to, or -1 with the file error pending. A backup
// of that world which an earlier save left behind is named to the user first.
int StartSave(std::string_view name);
// True when what was written must be made durable before FinishSave: it is
// not a device's.
bool SaveMustBeDurable();
// The new contents were written to the descriptor StartSave gave, made
// durable and closed without error: they take the world file's place, the
// backup goes and the turn ends. A failure is left pending.
void FinishSave(std::string_view name);
// Gives up the save: a temporary file is removed (the world file stays as it
// was) and the turn ends. Returns the backup of an in-place save that did not
// finish, which holds the old world and is kept; empty when there is none.
std::string AbandonSave();

}  // namespace quorvin
