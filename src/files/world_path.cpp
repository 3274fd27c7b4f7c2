#include "files/world_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/host_files.h"

namespace quorvin {
namespace {

// Symbolic links followed from the world file's name before giving up.
constexpr int MaxLinkHops = 40;

// True when the link `link` (whose status is `link_info`) is one the program
// must not follow: it lies in a sticky directory anyone may write, and
// neither that directory's owner nor we made it.
bool IsForeignLink(const std::string& link, const struct stat& link_info) {
  const HostResult<struct stat> status = Files().StatusAt(AT_FDCWD, DirectoryOf(link), 0);
  if (status.error != 0) return false;
  const struct stat& directory = status.value;
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return shared && link_info.st_uid != directory.st_uid && link_info.st_uid != geteuid();
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameInDirectory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathIn(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  return directory + (directory.back() == '/' ? "" : "/") + name;
}

WorldPath FollowWorldPath(std::string_view name) {
  HostFiles& files = Files();
  WorldPath result;
  result.path = name;
  for (int hops = 0;; ++hops) {
    if (hops == MaxLinkHops) {
      result.error = ELOOP;
      return result;
    }
    const HostResult<struct stat> status =
        files.StatusAt(AT_FDCWD, result.path, AT_SYMLINK_NOFOLLOW);
    if (status.error != 0) {
      if (status.error != ENOENT) result.error = status.error;
      return result;
    }
    const struct stat& info = status.value;
    if (!S_ISLNK(info.st_mode)) {
      result.exists = true;
      result.info = info;
      return result;
    }
    if (IsForeignLink(result.path, info)) {
      result.error = EACCES;
      result.foreign_link = true;
      return result;
    }
    std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const HostResult<std::size_t> length = files.ReadLink(result.path, link.data(), link.size());
    if (length.error != 0) {
      result.error = length.error;
      return result;
    }
    if (length.value == 0 || length.value >= link.size()) {
      result.error = ELOOP;  // the link changed while it was read
      return result;
    }
    const std::string destination(link.data(), length.value);
    result.path =
        destination.front() == '/' ? destination : DirectoryOf(result.path) + "/" + destination;
  }
}

}  // namespace quorvin
