// File operations that fail on the real file system (and, where the file
// system will not fail on request, through host files that break a call):
// the exit codes, the report line, and that a failed save never costs the
// old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/file_names.h"
#include "files/posix_files.h"
#include "files/text_file.h"
#include "files_fixture.h"
#include "unprivileged.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

class FileFailureTest : public FilesTest {
 protected:
  // A 3 x 2 world in memory and `old_bytes` on disk as keep.wld.
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_TRUE(AllocWorld(3, 2));
    SetCell(1, 1);
    WriteFile("keep.wld", old_bytes);
  }

  // A world large enough to need many buffer loads: 65905 bytes, 514 full
  // buffers and a last one of 113 bytes written at the close.
  static void MakeBigWorld() {
    ResetWorldState();
    ASSERT_TRUE(AllocWorld(255, 256));
    for (std::uint16_t i = 0; i < GridSize; i += 3)
      Cells[i] = 1;
  }

  static mode_t ModeOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(stat(name.c_str(), &info), 0) << name;
    return info.st_mode & 07777;
  }
  static ino_t InodeOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(stat(name.c_str(), &info), 0) << name;
    return info.st_ino;
  }

  const std::string old_bytes = CrLf({"2", "1", "0", "0", "B", "The world itself:", "**"});
};

TEST_F(FileFailureTest, HostErrorsMapToTheClassicCodes) {
  fs::create_directory("folder");
  struct Case {
    int errno_value;
    std::string name;
    int code;
  };
  const std::vector<Case> cases = {
      {ENOENT, "missing.wld", FileNotFound},
      {ENOENT, "folder/missing.wld", FileNotFound},
      {ENOENT, "nodir/x.wld", PathNotFound},
      {ENOENT, "keep.wld/x.wld", PathNotFound},
      {ENOTDIR, "keep.wld/x", PathNotFound},
      {ENAMETOOLONG, "x", PathNotFound},
      {ELOOP, "x", PathNotFound},
      {EMFILE, "x", TooManyOpenFiles},
      {ENFILE, "x", TooManyOpenFiles},
      {EACCES, "x", AccessDenied},
      {EPERM, "x", AccessDenied},
      {EROFS, "x", AccessDenied},
      {EISDIR, "x", AccessDenied},
      {ETXTBSY, "x", AccessDenied},
      {ENOSPC, "x", DiskFull},
      {EDQUOT, "x", DiskFull},
      {EFBIG, "x", DiskFull},
      {EIO, "x", OtherFileError},
      {EXDEV, "x", OtherFileError},
      {ENXIO, "x", OtherFileError},
      {0, "x", OtherFileError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileErrorCode(c.errno_value, c.name), c.code)
        << std::strerror(c.errno_value) << " on " << c.name;
  }
}

TEST_F(FileFailureTest, MissingFileAndPath) {
  EXPECT_EQ(Load("missing.wld"), FileNotFound);
  EXPECT_EQ(last_exit.console_line,
            "Runtime error 002 opening 'missing.wld': No such file or directory");
  EXPECT_EQ(last_exit.stream, ConsoleStream::Err);

  ResetFileErrorState();
  EXPECT_EQ(Load("nodir/x.wld"), PathNotFound);
  EXPECT_EQ(last_exit.console_line,
            "Runtime error 003 opening 'nodir/x.wld': No such file or directory");
  ResetFileErrorState();
  EXPECT_EQ(Save("nodir/x.wld"), PathNotFound);
  EXPECT_EQ(last_exit.console_line,
            "Runtime error 003 creating 'nodir/x.wld': No such file or directory");
}

TEST_F(FileFailureTest, DirectoryGivenAsTheName) {
  fs::create_directory("folder");
  EXPECT_FALSE(FileExists("folder"));
  EXPECT_EQ(Load("folder"), AccessDenied);
  EXPECT_EQ(last_exit.console_line, "Runtime error 005 opening 'folder': Is a directory");
  ResetFileErrorState();
  ResetWorldFileState();
  EXPECT_EQ(Save("folder"), AccessDenied);
  EXPECT_TRUE(fs::is_directory("folder"));
  EXPECT_EQ(ListDirectory("folder"), "");
}

TEST_F(FileFailureTest, OnlyRegularFilesAreRead) {
  // Neither waits: the pipe has no writer, the device never ends.
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  for (const std::string name : {"pipe", "/dev/zero"}) {
    ResetFileErrorState();
    ResetWorldFileState();
    EXPECT_EQ(Load(name), AccessDenied);
    EXPECT_EQ(last_exit.console_line,
              "Runtime error 005 opening '" + name + "': not a regular file");
    EXPECT_FALSE(WorldFileOpen());
  }
}

TEST_F(FileFailureTest, TooManyOpenFiles) {
  // The file is there: only the descriptors run out. (This is also the first
  // call through the host's files, made while descriptors are left: the
  // sanitizer build needs one to check such a call the first time.)
  ASSERT_TRUE(FileExists("keep.wld"));
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit low = old_limit;
  low.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const int code = Load("keep.wld");
  setrlimit(RLIMIT_NOFILE, &old_limit);
  EXPECT_EQ(code, TooManyOpenFiles);
  EXPECT_EQ(last_exit.console_line, "Runtime error 004 opening 'keep.wld': Too many open files");
}

// A file without write permission bits is read-only for root too, like a PC
// file with the read-only attribute.
TEST_F(FileFailureTest, ReadOnlyFileForEveryone) {
  ASSERT_EQ(chmod("keep.wld", 0444), 0);
  EXPECT_TRUE(FileExists("keep.wld"));
  EXPECT_FALSE(ProbeCreate("keep.wld"));
  EXPECT_EQ(ReadFile("keep.wld"), old_bytes);

  // The save is refused as writing in place would be: the rename must not
  // get round the file's protection.
  EXPECT_EQ(Save("keep.wld"), AccessDenied);
  EXPECT_EQ(last_exit.console_line, "Runtime error 005 creating 'keep.wld': Permission denied");
  EXPECT_EQ(ReadFile("keep.wld"), old_bytes);
  EXPECT_EQ(ModeOf("keep.wld"), 0444u);
  EXPECT_EQ(ListDirectory(), "keep.wld");

  ResetFileErrorState();
  ResetWorldState();
  EXPECT_EQ(Load("keep.wld"), 0);  // reading needs no more than read access
  EXPECT_EQ(WorldPicture(), "**");
  RerunUnprivileged();
}

TEST_F(FileFailureTest, UnwritableDirectory) {
  if (RerunUnprivileged()) return;
  fs::create_directory("locked");
  WriteFile("locked/w.wld", old_bytes);
  const ino_t inode = InodeOf("locked/w.wld");
  ASSERT_EQ(chmod("locked", 0555), 0);

  // No temporary file can be made beside it: the file is written in place.
  ASSERT_EQ(Save("locked/w.wld"), 0);
  EXPECT_EQ(InodeOf("locked/w.wld"), inode);
  ResetWorldState();
  ASSERT_EQ(Load("locked/w.wld"), 0);
  EXPECT_EQ(WorldPicture(), "*..|...");
  EXPECT_EQ(ListDirectory("locked"), "w.wld");

  EXPECT_FALSE(ProbeCreate("locked/new.wld"));
  EXPECT_EQ(Save("locked/new.wld"), AccessDenied);
  EXPECT_EQ(last_exit.console_line,
            "Runtime error 005 creating 'locked/new.wld': Permission denied");
  EXPECT_EQ(ListDirectory("locked"), "w.wld");
}

TEST_F(FileFailureTest, DevicesAreWrittenInPlace) {
  // A full disk through the real file system: /dev/full refuses every write.
  EXPECT_EQ(Save("/dev/full"), DiskFull);
  EXPECT_EQ(last_exit.console_line,
            "Runtime error 101 writing '/dev/full': No space left on device");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  ResetFileErrorState();
  ResetWorldFileState();
  EXPECT_EQ(Save("/dev/null"), 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FileFailureTest, FullFileSystemKeepsTheOldFile) {
  fs::create_directory("small");
  if (mount("tmpfs", "small", "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here (" << std::strerror(errno)
                 << "); SaveFailsMidwayKeepsTheOldFile covers a full disk through the seam";
  }
  struct Unmount {
    ~Unmount() { umount2("small", MNT_DETACH); }
  } unmount;
  WriteFile("small/keep.wld", old_bytes);
  MakeBigWorld();
  EXPECT_EQ(Save("small/keep.wld"), DiskFull);
  EXPECT_EQ(last_exit.console_line,
            "Runtime error 101 writing 'small/keep.wld': No space left on device");
  EXPECT_EQ(ReadFile("small/keep.wld"), old_bytes);
  EXPECT_EQ(ListDirectory("small"), "keep.wld");
}

// The host's files with one kind of call broken on request: after
// `calls_before` calls of that kind the next fails with `error`, and so does
// every one after it (a short write writes half of what it is given instead).
// Syncs and closes count only on descriptors that were written to (the new
// world's, the backup's): those of directories and of files only read pass.
// Renames may be refused besides, every one of them, without being counted.
class BreakingFiles final : public LinuxFiles {
 public:
  enum class Call { None, Read, Write, ShortWrite, Sync, Close, Rename };

  void Break(Call call, int calls_before, int error) {
    call_ = call;
    calls_before_ = calls_before;
    error_ = error;
    refusal_ = 0;
    written_.clear();
  }
  void RefuseRenames(int error) { refusal_ = error; }
  // -1 once the call meant failed and no other of its kind came after it.
  int CallsBefore() const { return calls_before_; }

  HostResult<std::size_t> Read(int fd, void* into, std::size_t bytes) override {
    if (Fails(Call::Read)) return {0, error_};
    return LinuxFiles::Read(fd, into, bytes);
  }
  HostResult<std::size_t> Write(int fd, const void* from, std::size_t bytes) override {
    written_.insert(fd);
    if (call_ == Call::ShortWrite) {
      return LinuxFiles::Write(fd, from, calls_before_-- > 0 ? bytes : bytes / 2);
    }
    if (Fails(Call::Write)) return {0, error_};
    return LinuxFiles::Write(fd, from, bytes);
  }
  int Sync(int fd) override {
    if (written_.count(fd) != 0 && Fails(Call::Sync)) return error_;
    return LinuxFiles::Sync(fd);
  }
  int Close(int fd) override {
    const bool written = written_.erase(fd) != 0;
    const int closed = LinuxFiles::Close(fd);
    return written && Fails(Call::Close) ? error_ : closed;
  }
  int Rename(int from_directory_fd, const std::string& from, int to_directory_fd,
             const std::string& to) override {
    if (refusal_ != 0) return refusal_;
    if (Fails(Call::Rename)) return error_;
    return LinuxFiles::Rename(from_directory_fd, from, to_directory_fd, to);
  }

 private:
  bool Fails(Call call) { return call_ == call && calls_before_-- <= 0; }

  Call call_ = Call::None;
  int calls_before_ = 0;
  int error_ = 0;
  int refusal_ = 0;
  std::set<int> written_;
};
BreakingFiles breaking_files;
using Call = BreakingFiles::Call;

struct MidwayCase {
  const char* what;
  Call call;
  int calls_before;
  int errno_value;
  int code;
  std::string report;
  // Written in place (the file has a second link), the old world then being
  // kept in the backup the report names.
  bool in_place = false;
  bool old_world_in_backup = false;
};

// In place, the backup is made first: reading the old file takes two reads,
// and writing the copy one write, one fsync and one close.
TEST_F(FileFailureTest, SaveFailsMidwayKeepsTheOldWorldWhole) {
  const std::vector<MidwayCase> cases = {
      {"disk full on the third buffer", Call::Write, 2, ENOSPC, DiskFull,
       "Runtime error 101 writing 'keep.wld': No space left on device"},
      {"a short write", Call::ShortWrite, 5, 0, DiskFull,
       "Runtime error 101 writing 'keep.wld': disk full"},
      {"an input/output error", Call::Write, 0, EIO, OtherFileError,
       "Runtime error 162 writing 'keep.wld': Input/output error"},
      {"the last buffer, written at the close", Call::Write, 514, ENOSPC, DiskFull,
       "Runtime error 101 writing 'keep.wld': No space left on device"},
      {"making it durable", Call::Sync, 0, EIO, OtherFileError,
       "Runtime error 162 writing 'keep.wld': Input/output error"},
      {"the close", Call::Close, 0, EDQUOT, DiskFull,
       "Runtime error 101 closing 'keep.wld': Disk quota exceeded"},
      {"the rename", Call::Rename, 0, EIO, OtherFileError,
       "Runtime error 162 replacing 'keep.wld': Input/output error"},
      {"in place: reading the old world", Call::Read, 0, EIO, OtherFileError,
       "Runtime error 162 backing up 'keep.wld': Input/output error", true},
      {"in place: disk full while backing up", Call::Write, 0, ENOSPC, DiskFull,
       "Runtime error 101 backing up 'keep.wld': No space left on device", true},
      {"in place: making the backup durable", Call::Sync, 0, EIO, OtherFileError,
       "Runtime error 162 backing up 'keep.wld': Input/output error", true},
      {"in place: disk full on the third buffer", Call::Write, 3, ENOSPC, DiskFull,
       "Runtime error 101 writing 'keep.wld': No space left on device", true, true},
      {"in place: the last buffer", Call::Write, 515, ENOSPC, DiskFull,
       "Runtime error 101 writing 'keep.wld': No space left on device", true, true},
      {"in place: making it durable", Call::Sync, 1, EIO, OtherFileError,
       "Runtime error 162 writing 'keep.wld': Input/output error", true, true},
      {"in place: the close", Call::Close, 1, EDQUOT, DiskFull,
       "Runtime error 101 closing 'keep.wld': Disk quota exceeded", true, true},
  };
  for (const MidwayCase& c : cases) {
    SCOPED_TRACE(c.what);
    MakeBigWorld();
    ResetFileErrorState();
    ResetWorldFileState();
    WriteFile("keep.wld", old_bytes);
    fs::remove("other.wld");
    if (c.in_place) fs::create_hard_link("keep.wld", "other.wld");
    breaking_files.Break(c.call, c.calls_before, c.errno_value);
    UseFiles(breaking_files);
    EXPECT_EQ(Save("keep.wld"), c.code);
    EXPECT_EQ(breaking_files.CallsBefore(), -1)
        << "not failed at the call meant, or called again after";
    ResetHostFilesState();
    const std::string names = c.in_place ? "keep.wld other.wld" : "keep.wld";
    if (!c.old_world_in_backup) {
      EXPECT_EQ(last_exit.console_line, c.report);
      EXPECT_EQ(ReadFile("keep.wld"), old_bytes);
      EXPECT_EQ(ListDirectory(), names) << "the temporary file is left behind";
      continue;
    }
    // The report names the backup, which holds the whole old world.
    const std::string kept = "; the old world is kept in '";
    const std::string line = last_exit.console_line;
    ASSERT_EQ(line.substr(0, c.report.size() + kept.size()), c.report + kept) << line;
    ASSERT_EQ(line.back(), '\'');
    const std::string backup =
        line.substr(c.report.size() + kept.size(), line.size() - c.report.size() - kept.size() - 1);
    EXPECT_EQ(ReadFile(backup), old_bytes);
    EXPECT_EQ(backup, ".keep.wld.quorvin-backup-" + backup.substr(backup.size() - 6))
        << "the backup lies beside the file, named after it";
    EXPECT_EQ(ListDirectory(), backup + " " + names);
    EXPECT_EQ(InodeOf("keep.wld"), InodeOf("other.wld"));
    fs::remove(backup);
  }
}

// Where the rename over the world file is refused (the file is a mount point
// or on another mount, the directory forbids replacing it), the new world is
// written in place from the temporary file, which then goes.
TEST_F(FileFailureTest, ARefusedReplaceIsWrittenInPlace) {
  for (const int refusal : {EBUSY, EXDEV, EPERM, EACCES}) {
    SCOPED_TRACE(std::strerror(refusal));
    ResetFileErrorState();
    ResetWorldFileState();
    WriteFile("keep.wld", old_bytes);
    const ino_t inode = InodeOf("keep.wld");
    breaking_files.Break(Call::Rename, 0, refusal);
    UseFiles(breaking_files);
    ASSERT_EQ(Save("keep.wld"), 0) << last_exit.console_line;
    EXPECT_EQ(breaking_files.CallsBefore(), -1) << "the rename was not tried, or tried again";
    EXPECT_EQ(InodeOf("keep.wld"), inode);
    EXPECT_EQ(ListDirectory(), "keep.wld") << "the temporary file or the backup is left";
    ResetWorldState();
    ASSERT_EQ(Load("keep.wld"), 0);
    EXPECT_EQ(WorldPicture(), "*..|...");
  }

  // A failure while it is written in place keeps the old world in the backup.
  ResetFileErrorState();
  ResetWorldFileState();
  WriteFile("keep.wld", old_bytes);
  breaking_files.Break(Call::Sync, 2, EIO);  // the temporary file's, the backup's, the world file's
  breaking_files.RefuseRenames(EBUSY);
  UseFiles(breaking_files);
  EXPECT_EQ(Save("keep.wld"), OtherFileError);
  const std::string report =
      "Runtime error 162 writing 'keep.wld': Input/output error; the old "
      "world is kept in '.keep.wld.quorvin-backup-";
  const std::string line = last_exit.console_line;
  ASSERT_EQ(line.substr(0, report.size()), report) << line;
  const std::string backup = line.substr(report.size() - 25, 31);
  EXPECT_EQ(ReadFile(backup), old_bytes);
  EXPECT_EQ(ListDirectory(), backup + " keep.wld") << "the temporary file is left";
}

// For real: a directory with the append-only attribute takes new files but
// lets none go, so neither a temporary file nor a backup is made in it.
TEST_F(FileFailureTest, AppendOnlyDirectoryLeavesNothingBehind) {
  fs::create_directory("log");
  WriteFile("log/appended.wld", old_bytes);
  // The attribute on, and off again at the end, so that the directory can go.
  struct AppendOnly {
    int fd = open("log", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool Set(bool on) const {
      int flags = 0;
      if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
      flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
      return ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~AppendOnly() {
      Set(false);
      close(fd);
    }
  } append_only;
  if (!append_only.Set(true)) {
    const int error = errno;
    GTEST_SKIP() << "cannot make a directory append-only here (" << std::strerror(error)
                 << "): it takes root and a file system with the attribute; "
                    "ARefusedReplaceIsWrittenInPlace covers a refused rename through the seam";
  }
  const ino_t inode = InodeOf("log/appended.wld");
  ASSERT_EQ(Save("log/appended.wld"), 0) << last_exit.console_line;
  EXPECT_EQ(InodeOf("log/appended.wld"), inode);
  EXPECT_EQ(ListDirectory("log"), "appended.wld");
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
    EXPECT_NE(entry.path().filename().string().rfind(".appended.wld.", 0), 0u)
        << "a backup is left in the temporary directory: " << entry.path();
  }
  ResetWorldState();
  ASSERT_EQ(Load("log/appended.wld"), 0);
  EXPECT_EQ(WorldPicture(), "*..|...");

  // A new file could only be made for good: it is refused before anything is made.
  ResetFileErrorState();
  EXPECT_EQ(Save("log/new.wld"), AccessDenied);
  EXPECT_EQ(last_exit.console_line,
            "Runtime error 005 creating 'log/new.wld': the directory is append-only: a file made "
            "in it could not be removed again");
  EXPECT_EQ(ListDirectory("log"), "appended.wld");
}

// For real: a world file that is a mount point (a file bound over it) cannot
// be renamed over, and is written in place.
TEST_F(FileFailureTest, BindMountedWorldFileIsWrittenInPlace) {
  WriteFile("elsewhere.wld", old_bytes);
  WriteFile("bound.wld", "");
  if (mount("elsewhere.wld", "bound.wld", nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind a file here (" << std::strerror(errno)
                 << "); ARefusedReplaceIsWrittenInPlace covers a refused rename through the seam";
  }
  struct Unmount {
    ~Unmount() { umount2("bound.wld", MNT_DETACH); }
  } unmount;
  ASSERT_EQ(Save("bound.wld"), 0) << last_exit.console_line;
  EXPECT_EQ(ListDirectory(), "bound.wld elsewhere.wld keep.wld");
  ResetWorldState();
  ASSERT_EQ(Load("elsewhere.wld"), 0);
  EXPECT_EQ(WorldPicture(), "*..|...");
}

TEST_F(FileFailureTest, ReadFailure) {
  breaking_files.Break(Call::Read, 0, EIO);
  UseFiles(breaking_files);
  EXPECT_EQ(Load("keep.wld"), OtherFileError);
  EXPECT_EQ(last_exit.console_line, "Runtime error 162 reading 'keep.wld': Input/output error");
}

TEST_F(FileFailureTest, SaveReplacesTheFileKeepingItsPermissionBits) {
  ASSERT_EQ(chmod("keep.wld", 0640), 0);
  const ino_t inode = InodeOf("keep.wld");
  ASSERT_EQ(Save("keep.wld"), 0);
  EXPECT_NE(InodeOf("keep.wld"), inode) << "written in place, not replaced";
  EXPECT_EQ(ModeOf("keep.wld"), 0640u);
  EXPECT_EQ(ListDirectory(), "keep.wld");
  EXPECT_EQ(ReadFile("keep.wld").substr(0, 3), "3\t:");

  const mode_t old_mask = umask(022);
  ASSERT_EQ(Save("new.wld"), 0);
  umask(old_mask);
  EXPECT_EQ(ModeOf("new.wld"), 0644u);
}

TEST_F(FileFailureTest, SymbolicLinkIsFollowedNotReplaced) {
  fs::create_directory("worlds");
  fs::rename("keep.wld", "worlds/real.wld");
  fs::create_symlink("worlds/real.wld", "link.wld");
  const ino_t inode = InodeOf("worlds/real.wld");
  ASSERT_EQ(Save("link.wld"), 0);
  EXPECT_NE(InodeOf("worlds/real.wld"), inode) << "written in place, not replaced";
  EXPECT_TRUE(fs::is_symlink("link.wld"));
  EXPECT_EQ(fs::read_symlink("link.wld"), "worlds/real.wld");
  EXPECT_EQ(ReadFile("worlds/real.wld").substr(0, 3), "3\t:");
  EXPECT_EQ(ListDirectory(), "link.wld worlds");
  EXPECT_EQ(ListDirectory("worlds"), "real.wld");

  // A link to a file not there yet makes the file it names.
  fs::create_symlink("worlds/later.wld", "later-link.wld");
  ASSERT_EQ(Save("later-link.wld"), 0);
  EXPECT_TRUE(fs::is_symlink("later-link.wld"));
  EXPECT_TRUE(fs::is_regular_file("worlds/later.wld"));
}

TEST_F(FileFailureTest, LongNamesAreWrittenWhole) {
  const std::string name = std::string(200, 'w') + ".wld";
  ASSERT_EQ(Save(name), 0);
  EXPECT_TRUE(fs::is_regular_file(name));
  EXPECT_FALSE(fs::exists(name.substr(0, 79)));
  ResetWorldState();
  ASSERT_EQ(Load(name), 0);
  EXPECT_EQ(WorldPicture(), "*..|...");
}

}  // namespace
}  // namespace quorvin
