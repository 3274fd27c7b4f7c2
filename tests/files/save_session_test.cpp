// A save session's life: committed, the new contents take the world file's
// place and nothing of the save is left; abandoned, or dropped without
// either, the old world stays whole (in the file, or in the kept backup of
// an in-place save) and the file's turn ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "files/backup_files.h"
#include "files/file_error.h"
#include "files/world_save.h"
#include "files_fixture.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

using SaveSessionTest = FilesTest;

enum class End { Commit, Abandon, Drop };

struct SessionCase {
  const char* what;
  bool in_place;  // the file has a second link
  End end;
};

// True when no other program holds a turn on `name`: a save's turn is ours to take.
bool TurnIsFree(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  return free;
}

TEST_F(SaveSessionTest, CommittedItTakesThePlaceOtherwiseTheOldWorldStaysWhole) {
  const std::vector<SessionCase> cases = {
      {"replaced, committed", false, End::Commit}, {"replaced, abandoned", false, End::Abandon},
      {"replaced, dropped", false, End::Drop},     {"in place, committed", true, End::Commit},
      {"in place, abandoned", true, End::Abandon}, {"in place, dropped", true, End::Drop},
  };
  const std::string old_world = "the old world\r\n";
  const std::string new_world = "the new world, longer than the old one\r\n";
  std::ostringstream notices;
  SetFileNoticeStream(notices);
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator("."))
      fs::remove(entry.path());
    WriteFile("w.wld", old_world);
    if (c.in_place) fs::create_hard_link("w.wld", "o.wld");
    std::string kept;
    {
      SaveSession save("w.wld");
      ASSERT_GE(save.Descriptor(), 0) << FileErrorReport();
      ASSERT_EQ(write(save.Descriptor(), new_world.data(), new_world.size()),
                static_cast<ssize_t>(new_world.size()));
      EXPECT_FALSE(TurnIsFree("w.wld")) << "the save does not hold the file's turn";
      if (c.end == End::Commit) {
        save.Commit();
        EXPECT_EQ(PendingFileError(), 0) << FileErrorReport();
        EXPECT_EQ(save.Descriptor(), -1);
      }
      if (c.end == End::Abandon) kept = save.Abandon();
    }
    EXPECT_TRUE(TurnIsFree("w.wld")) << "the turn did not end";
    const std::string names = c.in_place ? "o.wld w.wld" : "w.wld";
    if (c.end == End::Commit) {
      EXPECT_EQ(ReadFile("w.wld"), new_world);
      EXPECT_EQ(ListDirectory(), names) << "the temporary file or the backup is left";
      continue;
    }
    if (!c.in_place) {
      EXPECT_EQ(ReadFile("w.wld"), old_world);
      EXPECT_EQ(kept, "");
      EXPECT_EQ(ListDirectory(), names) << "the temporary file is left";
      continue;
    }
    // Written in place: the old world is in the backup beside the file, which is kept.
    std::string backup;
    for (const auto& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".w.wld.quorvin-backup-")) backup = name;
    }
    ASSERT_NE(backup, "") << ListDirectory();
    EXPECT_EQ(ReadFile(backup), old_world);
    EXPECT_EQ(ListDirectory(), backup + " " + names);
    if (c.end == End::Abandon) {
      EXPECT_EQ(kept, backup) << "the backup is not named";
    }
  }
  EXPECT_EQ(PendingFileError(), 0) << FileErrorReport();
}

}  // namespace
}  // namespace quorvin
