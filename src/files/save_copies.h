// The copies a save makes so that it keeps what the world file is: a new
// file given exactly the old one's extended attributes (its ACL among them),
// and a whole copy of the old contents of a file that is written in place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "files/host_files.h"

namespace quorvin {

// A file a save made: its name in the directory open as `directory_fd`
// (a descriptor of its own), and its path as the user is shown it.
struct MadeFile {
  int directory_fd = -1;
  std::string name;
  std::string path;
};
// Removes the file and closes its directory; nothing when there is none.
void RemoveMadeFile(MadeFile& file);
// Keeps the file and closes its directory; returns the file's path (empty
// when there is none).
std::string KeepMadeFile(MadeFile& file);

// Makes a new file for writing in the directory open as `directory_fd` from
// `name`, a name ending in "XXXXXX" that is replaced by random characters
// (tried again while the name is taken), with the permission bits `mode` less
// the umask, as for any new file. Gives the descriptor, or the host's error
// when no file can be made.
HostResult<int> CreateUniqueFile(int directory_fd, std::string& name, mode_t mode);

// Gives the file open as `to_fd` exactly the extended attributes of the file
// open as `from_fd`: those it lacks are added, and those the old one did not
// have (an ACL inherited from the directory, say) are removed. False when
// they could not be made equal (a name space is closed to us, the file
// system of one takes none ...).
bool MatchExtendedAttributes(int from_fd, int to_fd);
// True when the two files have the same extended attributes with the same values.
bool SameExtendedAttributes(int one_fd, int other_fd);

// Where a world file lies, for the copy of its old contents: its directory
// (open as `directory_fd`, at the path `directory`) and its name there.
struct CopiedFile {
  int directory_fd = -1;
  std::string directory;
  std::string name;
  // Its status (the device and inode name a backup in the temporary directory).
  struct stat info {};
  // False when nothing made in its directory could be removed again (an
  // append-only directory): the copy then goes to the temporary directory.
  bool beside = true;
};
// Copies the regular file `file` into a new backup file (backup_files.h
// names it), beside it when its directory takes new files and in the
// temporary directory otherwise, and makes the copy durable. On a failure the
// partial copy is removed, the host error is left pending as "backing up"
// `name`, and the result has no name.
MadeFile BackUpContents(const CopiedFile& file, std::string_view name);

// Copies everything from `from_fd` to `to_fd`; returns 0 or the host's error.
int CopyContents(int from_fd, int to_fd);

}  // namespace quorvin
