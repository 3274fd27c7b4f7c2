// The file-name questions and the erase, on the real file system.
#include "files/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files_fixture.h"
#include "unprivileged.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

using FileNamesTest = FilesTest;

TEST_F(FileNamesTest, ContainsChar) {
  EXPECT_TRUE(ContainsChar("a*b", '*'));
  EXPECT_TRUE(ContainsChar("?", '?'));
  EXPECT_FALSE(ContainsChar("abc", '*'));
  EXPECT_FALSE(ContainsChar("", '*'));
}

TEST_F(FileNamesTest, FileExists) {
  WriteFile("plain.wld", "x");
  WriteFile(".hidden", "x");
  WriteFile("a*b", "x");  // a name the search could never take
  WriteFile("a?b", "x");
  fs::create_directory("folder");
  fs::create_symlink("plain.wld", "link.wld");
  fs::create_symlink("nowhere.wld", "dangling.wld");
  fs::create_directory_symlink("folder", "folder-link");
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  fs::create_symlink("/dev/zero", "zero-link");

  struct Case {
    std::string name;
    bool exists;
  };
  const std::vector<Case> cases = {
      {"plain.wld", true},
      {".hidden", true},
      {"./plain.wld", true},
      {"link.wld", true},
      {"missing.wld", false},
      {"folder", false},
      {"folder-link", false},
      {"dangling.wld", false},
      // Not ordinary files: reading one could wait or run for ever.
      {"pipe", false},
      {"/dev/zero", false},
      {"/dev/null", false},
      {"zero-link", false},
      {"", false},
      {"a*b", false},
      {"a?b", false},
      {"*", false},
      {"nodir/plain.wld", false},
      {std::string("plain.wld\0x", 11), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileExists(c.name), c.exists) << "'" << c.name << "'";
  EXPECT_EQ(PendingFileError(), 0);
}

TEST_F(FileNamesTest, ProbeCreateMakesANewFileThatEraseFileRemoves) {
  ASSERT_TRUE(ProbeCreate("new.wld"));
  EXPECT_TRUE(fs::is_regular_file("new.wld"));
  EXPECT_EQ(fs::file_size("new.wld"), 0u);
  EraseFile("new.wld");
  EXPECT_EQ(PendingFileError(), 0);
  EXPECT_EQ(ListDirectory(), "");
}

// An existing name is checked, not changed: the world replaces the file only
// when it is saved, and the erase after the probe leaves it be.
TEST_F(FileNamesTest, ProbeCreateLeavesWhatExistsAsItIs) {
  WriteFile("old.wld", "contents");
  fs::create_hard_link("old.wld", "hard.wld");
  fs::create_symlink("old.wld", "link.wld");
  for (const std::string name : {"old.wld", "hard.wld", "link.wld"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ProbeCreate(name));
    EraseFile(name);
    EXPECT_EQ(PendingFileError(), 0);
    EXPECT_EQ(ReadFile("old.wld"), "contents");
    EXPECT_EQ(fs::hard_link_count("old.wld"), 2u);
    EXPECT_TRUE(fs::is_symlink("link.wld"));
  }
}

TEST_F(FileNamesTest, ProbeCreateRefuses) {
  fs::create_directory("folder");
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  fs::create_symlink("nowhere/x.wld", "dangling.wld");
  for (const std::string name :
       {"folder", "nodir/x.wld", "", "a*b", "a?b", "*.wld", "pipe", "dangling.wld"}) {
    EXPECT_FALSE(ProbeCreate(name)) << "'" << name << "'";
    EXPECT_EQ(PendingFileError(), 0) << "the failure is an answer, not an error";
    EraseFile(name);
    EXPECT_EQ(PendingFileError(), 0);
  }
  EXPECT_EQ(ListDirectory(), "dangling.wld folder pipe") << "a refused name leaves nothing behind";
  EXPECT_TRUE(fs::is_fifo("pipe"));

  // A device too. The erase after it is tried only by the unprivileged user,
  // who could not remove the device even if the program wrongly tried.
  EXPECT_FALSE(ProbeCreate("/dev/null"));
  if (geteuid() != 0) {
    EraseFile("/dev/null");
    EXPECT_EQ(PendingFileError(), 0);
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  RerunUnprivileged();
}

// A file without write permission bits is read-only for root too, like a PC
// file with the read-only attribute.
TEST_F(FileNamesTest, ProbeCreateRefusesAReadOnlyFileForEveryone) {
  WriteFile("ro.wld", "contents");
  ASSERT_EQ(chmod("ro.wld", 0444), 0);
  EXPECT_TRUE(FileExists("ro.wld"));
  EXPECT_FALSE(ProbeCreate("ro.wld"));
  EraseFile("ro.wld");
  EXPECT_EQ(ReadFile("ro.wld"), "contents");
  RerunUnprivileged();
}

TEST_F(FileNamesTest, ProbeCreateTakesAnErrorLeftPending) {
  SetFileError(AccessDenied, "closing", "earlier.wld", "Permission denied");
  EXPECT_FALSE(ProbeCreate("new.wld"));
  EXPECT_EQ(PendingFileError(), 0);
  EXPECT_FALSE(fs::exists("new.wld"));
  EXPECT_TRUE(ProbeCreate("new.wld"));
}

TEST_F(FileNamesTest, LongNamesAreUsedWhole) {
  // A name is never cut at 79 characters: the cut name is another file.
  const std::string name = std::string(120, 'n') + ".wld";
  const std::string cut = name.substr(0, 79);
  WriteFile(cut, "a different file");
  EXPECT_FALSE(FileExists(name));
  ASSERT_TRUE(ProbeCreate(name));
  EXPECT_TRUE(fs::exists(name));
  EXPECT_EQ(ReadFile(cut), "a different file");
  EraseFile(name);
  EXPECT_EQ(PendingFileError(), 0);
  EXPECT_FALSE(fs::exists(name));
  EXPECT_TRUE(fs::exists(cut));
}

// The page keeps only its library: with a world folder set, a name outside
// it, or one of the save's temporary files, is no world file's name. What is
// outside stays as it is.
TEST_F(FileNamesTest, AWorldFolderHoldsTheOnlyWorldFiles) {
  struct FolderReset {
    ~FolderReset() { SetWorldFolder(""); }
  } folder_reset;
  fs::create_directories("library/sub");
  fs::create_directory("library2");
  WriteFile("outside.wld", "outside");
  WriteFile("library2/near.wld", "near");
  WriteFile("library/in.wld", "in");
  WriteFile("library/.hidden.wld", "hidden");
  WriteFile("library/sub/deep.wld", "deep");
  WriteFile("library/.quorvin-save-abc123", "temporary");
  WriteFile("library/.in.wld.quorvin-backup-abc123", "backup");
  fs::create_symlink("in.wld", "library/link-in.wld");
  fs::create_symlink("../outside.wld", "library/link-out.wld");
  fs::create_symlink("..", "library/up");
  SetWorldFolder((directory / "library").string());

  struct Case {
    std::string name;
    bool in_folder;
    bool exists;
  };
  const std::string absolute = (directory / "library").string();
  const std::vector<Case> cases = {
      {"library/in.wld", true, true},
      {"library/./in.wld", true, true},
      {absolute + "/in.wld", true, true},
      {"library/.hidden.wld", true, true},
      {"library/sub/deep.wld", true, true},
      {"library/sub/../in.wld", true, true},
      {"library/link-in.wld", true, true},
      {"library/new.wld", true, false},
      {"outside.wld", false, true},
      {"library/../outside.wld", false, true},
      {"library2/near.wld", false, true},
      {"library/link-out.wld", false, true},
      {"library/up/outside.wld", false, true},
      {"library/.quorvin-save-abc123", false, true},
      {"library/.in.wld.quorvin-backup-abc123", false, true},
      {"library/.quorvin-save-new", false, false},
      {"library/nodir/x.wld", false, false},
      {"library/sub/..", false, false},
      {"library/", false, false},
      {"/", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.name + "'");
    EXPECT_EQ(InWorldFolder(c.name), c.in_folder);
    EXPECT_EQ(FileExists(c.name), c.in_folder && c.exists);
    const bool probed = ProbeCreate(c.name);
    EXPECT_EQ(probed, c.in_folder);
    EXPECT_EQ(PendingFileError(), 0);
    if (probed) EraseFile(c.name);
    EXPECT_EQ(PendingFileError(), 0);
  }
  EXPECT_EQ(ListDirectory("library"),
            ".hidden.wld .in.wld.quorvin-backup-abc123 .quorvin-save-abc123 in.wld link-in.wld "
            "link-out.wld sub up");
  EXPECT_EQ(ListDirectory(), "library library2 outside.wld");

  // Not even a save gets round it.
  ASSERT_TRUE(AllocWorld(3, 3));
  EXPECT_EQ(Save("library/../saved.wld"), FileNotFound);
  EXPECT_FALSE(fs::exists("saved.wld"));
  ResetFileErrorState();
  EXPECT_EQ(Save("library/saved.wld"), 0);
  EXPECT_TRUE(fs::exists("library/saved.wld"));

  // A folder that cannot be found holds nothing; none set, every folder again.
  SetWorldFolder("missing");
  EXPECT_FALSE(FileExists("library/in.wld"));
  EXPECT_FALSE(FileExists("missing/x.wld"));
  SetWorldFolder("");
  EXPECT_TRUE(FileExists("outside.wld"));
  EXPECT_TRUE(InWorldFolder("/anywhere/at/all"));
}

TEST_F(FileNamesTest, EraseFileFailureEndsTheProgram) {
  ASSERT_TRUE(ProbeCreate("gone.wld"));
  fs::remove("gone.wld");  // behind the program's back
  EraseFile("gone.wld");
  EXPECT_EQ(PendingFileError(), FileNotFound);
  EXPECT_EQ(FileErrorReport(), "Runtime error 002 erasing 'gone.wld': No such file or directory");
  try {
    CheckFileError();
    FAIL() << "the failed erase did not end the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 2);
  }
}

}  // namespace
}  // namespace quorvin
