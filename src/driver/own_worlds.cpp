#include "driver/own_worlds.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_error.h"
#include "files/host_files.h"
#include "files/save_copies.h"

namespace quorvin {
namespace {

// Where the build installs the example worlds, and the same place seen from
// the folder it installs the program in (so that an installed tree may move).
constexpr std::string_view InstalledExamples = QUORVIN_EXAMPLES_FOLDER;
constexpr std::string_view ExamplesFromProgram = QUORVIN_EXAMPLES_FROM_PROGRAM;
// A copy is written under this name in the worlds folder, then linked to its
// own name; the last six characters are made unique.
constexpr std::string_view CopyTemporaryName = ".quorvin-copy-XXXXXX";
constexpr std::size_t CopyChunkBytes = 65536;

// Set by tests; empty: the examples are looked for (ExamplesFolder).
std::string example_worlds_folder;

// The value of `variable` when it is an absolute path, else empty.
std::string AbsolutePathIn(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? value : "";
}

std::string HomeFolder() {
  std::string home = AbsolutePathIn("HOME");
  if (home.empty()) {
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
      home = entry->pw_dir;
  }
  return home;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder the running program's file lies in; empty when it cannot be told.
std::string ProgramFolder() {
  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  const std::string program(path.data(), static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/'));
}

// The folder of the example worlds; empty when there is none.
std::string ExamplesFolder() {
  if (!example_worlds_folder.empty()) return example_worlds_folder;
  const std::string program = ProgramFolder();
  if (!program.empty()) {
    const std::string beside = program + "/" + std::string(ExamplesFromProgram);
    if (IsFolder(beside)) return beside;
  }
  const std::string installed(InstalledExamples);
  return IsFolder(installed) ? installed : std::string();
}

// The example worlds in `folder`: its regular files whose names end in
// ".wld" (hidden ones left out), sorted by name.
std::vector<std::string> ExampleNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.starts_with('.') || !name.ends_with(".wld")) continue;
    struct stat info {};
    if (fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
      names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

enum class Made { Now, Before, Failed };

// Makes the folder `path`, and the missing folders above it, open to the
// user alone. A failure is left pending as "creating" the folder that could
// not be made.
Made MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return Made::Now;
  if (errno == EEXIST) return Made::Before;
  const std::size_t slash = path.rfind('/');
  if (errno == ENOENT && slash != std::string::npos && slash > 0) {
    if (MakeFolder(path.substr(0, slash)) == Made::Failed) return Made::Failed;
    if (mkdir(path.c_str(), 0700) == 0) return Made::Now;
    if (errno == EEXIST) return Made::Before;
  }
  SetHostFileError(errno, "creating", path);
  return Made::Failed;
}

// Writes all `bytes` at `data` to `fd`, the copy that becomes `name`.
void WriteAll(int fd, const char* data, std::size_t bytes, const std::string& name) {
  while (bytes > 0 && PendingFileError() == 0) {
    const HostResult<std::size_t> wrote = Files().Write(fd, data, bytes);
    if (wrote.error != 0) {
      SetHostFileError(wrote.error, "writing", name);
    } else if (wrote.value == 0) {
      SetFileError(DiskFull, "writing", name, "disk full");
    } else {
      data += wrote.value;
      bytes -= wrote.value;
    }
  }
}

// Copies the example world `from` to the file `name` in the worlds folder
// `folder` (`to` is its path), as a save makes a new file: into a temporary
// file beside it that takes the name once it is written and on the disk, and
// only when nothing has the name by then. A failure is left pending, and the
// temporary file removed.
void CopyExample(const std::string& from, const std::string& folder, const std::string& name,
                 const std::string& to) {
  HostFiles& files = Files();
  const HostResult<int> source = files.Open(AT_FDCWD, from, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  if (source.error != 0) {
    SetHostFileError(source.error, "opening", from);
    return;
  }
  const HostResult<int> directory =
      files.Open(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  std::string temporary(CopyTemporaryName);
  // Made with the mode any new file gets (0666 less the umask).
  const HostResult<int> copy =
      directory.error != 0 ? directory : CreateUniqueFile(directory.value, temporary, 0666);
  if (copy.error != 0) {
    SetHostFileError(copy.error, "creating", to);
    files.Close(source.value);
    if (directory.error == 0) files.Close(directory.value);
    return;
  }
  std::vector<char> chunk(CopyChunkBytes);
  while (PendingFileError() == 0) {
    const HostResult<std::size_t> got = files.Read(source.value, chunk.data(), chunk.size());
    if (got.error != 0) SetHostFileError(got.error, "reading", from);
    if (got.error != 0 || got.value == 0) break;
    WriteAll(copy.value, chunk.data(), got.value, to);
  }
  files.Close(source.value);
  if (PendingFileError() == 0) {
    if (const int error = files.Sync(copy.value); error != 0) {
      SetHostFileError(error, "writing", to);
    }
  }
  if (const int error = files.Close(copy.value); error != 0) {
    SetHostFileError(error, "closing", to);
  }
  // A name that a file has meanwhile is the user's: the copy does not take it.
  if (PendingFileError() == 0) {
    const int error = files.Link(directory.value, temporary, directory.value, name);
    if (error != 0 && error != EEXIST) SetHostFileError(error, "creating", to);
  }
  files.Unlink(directory.value, temporary);
  files.Close(directory.value);
}

}  // namespace

std::string OwnWorldsFolder() {
  std::string data = AbsolutePathIn("XDG_DATA_HOME");
  if (data.empty()) {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    data = WithoutTrailingSlashes(home) + "/.local/share";
  }
  return WithoutTrailingSlashes(data) + "/quorvin/worlds";
}

void EnterOwnWorlds() {
  const std::string folder = OwnWorldsFolder();
  if (folder.empty()) {
    SetFileError(PathNotFound, "opening", "~/.local/share/quorvin/worlds", "no home directory");
    CheckFileError();
  }
  if (MakeFolder(folder) == Made::Now) {
    const std::string examples = ExamplesFolder();
    for (const std::string& name : ExampleNames(examples)) {
      CopyExample(examples + "/" + name, folder, name, folder + "/" + name);
      CheckFileError();
    }
  }
  CheckFileError();
  if (chdir(folder.c_str()) != 0) SetHostFileError(errno, "opening", folder);
  CheckFileError();
}

void SetExampleWorldsFolder(std::string folder) {
  example_worlds_folder = std::move(folder);
}

}  // namespace quorvin
