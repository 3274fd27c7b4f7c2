// Where a world file's name leads. The program follows symbolic links itself,
// so that a save can replace the file a link names and keep the link; it
// therefore also keeps the rule the kernel keeps for links in shared
// directories.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace quorvin {

struct WorldPath {
  // The name with every symbolic link on its last part followed.
  std::string path;
  // Something exists at `path`; `info` is then its status.
  bool exists = false;
  struct stat info {};
  // The host error that stops the name being followed (a loop of links, a
  // directory on the way that is not one ...); 0 when it can be.
  int error = 0;
  // A link planted by another user in a shared sticky directory was met:
  // it is not followed (error is EACCES).
  bool foreign_link = false;
};

// Follows `name` to the file it stands for. A link in a sticky, world-writable
// directory is followed only when it belongs to the directory's owner or to
// us: anyone may plant a link there, and following it would write where the
// planter chose.
WorldPath FollowWorldPath(std::string_view name);

// The directory part of `path`: "." when it has none.
std::string DirectoryOf(const std::string& path);
// The last part of `path`: the name of the file in its directory.
std::string NameInDirectory(const std::string& path);
// `name` in the directory `directory`, as the user is shown it: the name
// alone for the current directory.
std::string PathIn(const std::string& directory, const std::string& name);

}  // namespace quorvin
