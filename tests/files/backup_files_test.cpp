// The backup an in-place save makes is named after its world file; one that
// a killed save left behind is named to the user when that world is next
// opened or saved, and no other save removes it.
#include "files/backup_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <sstream>
#include <string>

#include "files/posix_files.h"
#include "files/whole_file.h"
#include "files_fixture.h"
#include "unprivileged.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

class BackupFilesTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    SetFileNoticeStream(notices);
  }

  // Saves `bytes` as `name` in a child that is killed after `writes` writes
  // of the new contents (SIGKILL: nothing is cleaned up).
  static void KillSavePartWay(const std::string& name, const std::string& bytes, int writes) {
    const pid_t child = fork();
    if (child == 0) {
      WritesThenDeath files(writes);
      UseFiles(files);
      std::string report;
      WriteWholeFile(name, bytes, report);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
  }

  // The notice for the backup `backup` of the world `name`.
  static std::string NoticeOf(const std::string& name, const std::string& backup) {
    return "A backup of '" + name + "' from an interrupted save is kept in '" + backup +
           "'; it holds the world as it was before that save, and '" + name +
           "' may have been cut short.\nTo restore it: cp '" + backup + "' '" + name + "' && rm '" +
           backup + "'\n";
  }

  // The one name in `directory` that starts with `start`; empty when there is not exactly one.
  static std::string OnlyNameStarting(const std::string& directory, const std::string& start) {
    std::string found;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(start, 0) == 0) {
        found = name;
        ++count;
      }
    }
    return count == 1 ? found : std::string();
  }

  static std::string BigWorld() {
    return CrLf({"200", "300", "0", "0", "B", "The world itself:"}) + std::string(60000, '*');
  }

  const std::string old_world = CrLf({"2", "1", "0", "0", "B", "The world itself:", "**"});
  std::ostringstream notices;

 private:
  // Writes until `writes` are done, then SIGKILL. The first writes are the
  // backup's (one for a small old world), then the new contents'.
  class WritesThenDeath final : public LinuxFiles {
   public:
    explicit WritesThenDeath(int writes) : writes_left_(writes) {}
    HostResult<std::size_t> Write(int fd, const void* from, std::size_t bytes) override {
      if (writes_left_-- == 0) raise(SIGKILL);
      return LinuxFiles::Write(fd, from, bytes);
    }

   private:
    int writes_left_;
  };
};

TEST_F(BackupFilesTest, ABackupLeftBehindIsNamedWhenTheWorldIsOpenedOrSaved) {
  WriteFile("keep.wld", old_world);
  fs::create_hard_link("keep.wld", "other.wld");  // written in place
  KillSavePartWay("keep.wld", BigWorld(), 4);
  const std::string backup = OnlyNameStarting(".", ".keep.wld.quorvin-backup-");
  ASSERT_EQ(backup.size(), 31u) << ListDirectory();
  EXPECT_EQ(ReadFile(backup), old_world) << "the backup holds the world before the save";
  EXPECT_LT(ReadFile("keep.wld").size(), BigWorld().size()) << "the file was cut short";

  // Opened: named, with how to put it back; the backup stays.
  EXPECT_EQ(Load("keep.wld"), 0) << last_exit.console_line;
  EXPECT_EQ(notices.str(), NoticeOf("keep.wld", backup));
  // Opened through a symbolic link, it is found beside the file the link names.
  ResetWorldState();
  fs::create_directory("links");
  fs::create_symlink("../keep.wld", "links/to-keep.wld");
  notices.str("");
  EXPECT_EQ(Load("links/to-keep.wld"), 0) << last_exit.console_line;
  EXPECT_EQ(notices.str(), NoticeOf("links/to-keep.wld", "links/../" + backup));

  // Saved, by the program or the converter: named first, and not removed.
  notices.str("");
  ASSERT_EQ(Save("keep.wld"), 0) << last_exit.console_line;
  EXPECT_EQ(notices.str(), NoticeOf("keep.wld", backup));
  notices.str("");
  std::string report;
  ASSERT_EQ(WriteWholeFile("keep.wld", old_world, report), 0) << report;
  EXPECT_EQ(notices.str(), NoticeOf("keep.wld", backup));
  EXPECT_EQ(ListDirectory(), backup + " keep.wld links other.wld");
  EXPECT_EQ(ReadFile(backup), old_world);

  // The backup of another file of the directory is not this world's.
  notices.str("");
  WriteFile("else.wld", old_world);
  ResetWorldState();
  EXPECT_EQ(Load("else.wld"), 0);
  EXPECT_EQ(notices.str(), "");
}

// A long name is cut in the backup's name, which stays within NAME_MAX and
// is still found.
TEST_F(BackupFilesTest, ALongNameIsCutToFitAndStillFound) {
  const std::string name = std::string(251, 'w') + ".wld";
  ASSERT_EQ(name.size(), static_cast<std::size_t>(NAME_MAX));
  WriteFile(name, old_world);
  fs::create_hard_link(name, "other.wld");
  KillSavePartWay(name, BigWorld(), 4);
  const std::string backup =
      OnlyNameStarting(".", "." + std::string(232, 'w') + ".quorvin-backup-");
  ASSERT_EQ(backup.size(), static_cast<std::size_t>(NAME_MAX)) << ListDirectory();
  EXPECT_EQ(ReadFile(backup), old_world);
  EXPECT_EQ(Load(name), 0) << last_exit.console_line;
  EXPECT_EQ(notices.str(), NoticeOf(name, backup));
  EXPECT_EQ(BackupPattern(name, nullptr).size(), static_cast<std::size_t>(NAME_MAX));
  struct stat info {};
  info.st_dev = static_cast<dev_t>(-1);
  info.st_ino = static_cast<ino_t>(-1);
  EXPECT_EQ(BackupPattern(name, &info).size(), static_cast<std::size_t>(NAME_MAX));
}

// A directory that takes no new file gets its backups in the temporary
// directory, where the file's device and inode numbers tell whose they are.
TEST_F(BackupFilesTest, ABackupInTheTemporaryDirectoryIsFoundByItsFile) {
  if (RerunUnprivileged()) return;
  fs::create_directory("locked");
  WriteFile("locked/keep.wld", old_world);
  fs::create_hard_link("locked/keep.wld", "other.wld");
  ASSERT_EQ(chmod("locked", 0555), 0);
  struct stat info {};
  ASSERT_EQ(stat("locked/keep.wld", &info), 0);
  const std::string temporary = TemporaryDirectory();
  const std::string start = ".keep.wld." + std::to_string(info.st_dev) + "-" +
                            std::to_string(info.st_ino) + ".quorvin-backup-";
  KillSavePartWay("locked/keep.wld", BigWorld(), 4);
  const std::string backup = OnlyNameStarting(temporary, start);
  ASSERT_FALSE(backup.empty()) << "no backup " << start << "XXXXXX in " << temporary;
  const std::string path = temporary + "/" + backup;
  struct Remove {
    std::string path;
    ~Remove() { unlink(path.c_str()); }
  } remove{path};
  EXPECT_EQ(ReadFile(path), old_world);
  EXPECT_EQ(Load("locked/keep.wld"), 0) << last_exit.console_line;
  EXPECT_EQ(notices.str(), NoticeOf("locked/keep.wld", path));
  // Another file of the same name elsewhere is not the one it belongs to.
  notices.str("");
  WriteFile("keep.wld", old_world);
  ResetWorldState();
  EXPECT_EQ(Load("keep.wld"), 0);
  EXPECT_EQ(notices.str(), "");
}

}  // namespace
}  // namespace quorvin
