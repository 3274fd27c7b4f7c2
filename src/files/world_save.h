// SaveSession: one save of the world file, from its start on a name to its
// commit or its abandonment, so that the old world or the new one is whole
// under some name at every moment and the file stays what it was.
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

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "files/save_copies.h"

namespace quorvin {

// True when `file_name` (a name in a directory, no slash) is one a save
// makes for itself: its temporary file, or a backup of old contents.
bool IsSaveFileName(std::string_view file_name);

class SaveSession {
 public:
  // Starts saving the world file `name`. A backup of that world which an
  // earlier save left behind is named to the user first. A failure is left
  // pending (Descriptor is then -1), and what the start made is the
  // abandonment's to remove or keep.
  explicit SaveSession(std::string_view name);
  // Abandons the save unless it was committed or abandoned.
  ~SaveSession();
  SaveSession(const SaveSession&) = delete;
  SaveSession& operator=(const SaveSession&) = delete;

  // The descriptor the new contents are to be written to, from a start that
  // succeeded until the commit; -1 otherwise.
  int Descriptor() const { return fd_; }

  // The new contents are all written to Descriptor(): they are made durable
  // (unless they went to a device), the descriptor is closed, and they take
  // the world file's place; the backup goes and the turn ends. A failure is
  // left pending, and the save stays under way, to be abandoned.
  void Commit();
  // Gives up the save: a temporary file is removed (the world file stays as
  // it was) and the turn ends. Returns the backup of an in-place save that
  // did not finish, which holds the old world and is kept; empty when there
  // is none.
  std::string Abandon();

 private:
  bool OpenDirectory(const std::string& path);
  int CreateWorldFile();
  int OpenExistingFile();
  bool StillNamed();
  bool RenameKeepsEverything();
  HostResult<int> CreateTemporaryFile(mode_t mode);
  int StartReplacing();
  bool BackUp();
  int StartInPlace();
  void WriteInPlaceFromTemporary();
  void End();

  // The world file's name as the user gave it, for the report of a failure.
  std::string name_;
  // The world file's directory, open while the save is under way (-1
  // otherwise), its path, and the world file's name in it.
  int directory_fd_ = -1;
  std::string directory_;
  std::string file_name_;
  // Nothing made in the directory could be removed again (it is append-only).
  bool directory_keeps_all_ = false;
  // The existing world file, open for writing and holding the save's turn
  // until the save ends; -1 for a new file. Its status when the turn came.
  int turn_fd_ = -1;
  struct stat file_info_ {};
  // Where the new contents go until the commit closes it; -1 otherwise.
  int fd_ = -1;
  // What is written must be made durable before it counts: not a device.
  bool durable_ = false;
  // Replacing: the temporary file in the directory that takes the file's place.
  std::string temporary_name_;
  // Writing in place: the whole copy of the old contents, kept until the new
  // ones are completely on the disk.
  MadeFile backup_;
};

}  // namespace quorvin
