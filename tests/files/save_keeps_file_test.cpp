// A save keeps what the world file is: its other names, its owner and group,
// its extended attributes, and it works in shared sticky directories, where
// it also refuses to follow a link another user planted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files_fixture.h"
#include "unprivileged.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;
// An owner that is neither root nor the unprivileged user.
constexpr uid_t Stranger = 12345;

class SaveKeepsFileTest : public FilesTest {
 public:
  static const std::string& OldBytes() {
    static const std::string bytes = CrLf({"2", "1", "0", "0", "B", "The world itself:", "**"});
    return bytes;
  }

 protected:
  // A 3 x 2 world with one live cell in memory.
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_TRUE(AllocWorld(3, 2));
    SetCell(1, 1);
  }

  static struct stat StatusOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(lstat(name.c_str(), &info), 0) << name;
    return info;
  }

  // The map rows of the world saved in memory, as a file shows them.
  static bool HoldsTheSavedWorld(const std::string& name) {
    return ReadFile(name).find("The world itself:\r\n*  \r\n   \r\n") != std::string::npos;
  }
};

TEST_F(SaveKeepsFileTest, HardLinksShareTheSavedWorld) {
  WriteFile("w.wld", OldBytes());
  fs::create_hard_link("w.wld", "other.wld");
  ASSERT_EQ(Save("w.wld"), 0);
  EXPECT_TRUE(HoldsTheSavedWorld("other.wld"));
  EXPECT_EQ(StatusOf("w.wld").st_ino, StatusOf("other.wld").st_ino);
  EXPECT_EQ(ListDirectory(), "other.wld w.wld") << "the backup is left behind";
}

TEST_F(SaveKeepsFileTest, ExtendedAttributesAreKept) {
  WriteFile("w.wld", OldBytes());
  const std::string value = "drawn by hand";
  if (setxattr("w.wld", "user.note", value.data(), value.size(), 0) != 0) {
    GTEST_SKIP() << "this file system takes no user extended attributes (" << std::strerror(errno)
                 << ")";
  }
  const ino_t inode = StatusOf("w.wld").st_ino;
  ASSERT_EQ(Save("w.wld"), 0);
  char read_back[64] = {};
  const ssize_t length = getxattr("w.wld", "user.note", read_back, sizeof read_back);
  ASSERT_GT(length, 0) << std::strerror(errno);
  EXPECT_EQ(std::string(read_back, static_cast<std::size_t>(length)), value);
  EXPECT_NE(StatusOf("w.wld").st_ino, inode) << "one link and all attributes: replaced";
  EXPECT_TRUE(HoldsTheSavedWorld("w.wld"));
  EXPECT_EQ(ListDirectory(), "w.wld");
}

// What a shell command prints on standard output; empty when it fails.
std::string OutputOf(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  char chunk[512];
  std::size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
    output.append(chunk, got);
  return pclose(pipe) == 0 ? output : std::string();
}

// True when the user 65534 may read `path` (tried by a process of that user).
bool ReadableByNobody(const std::string& path) {
  return std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups cat -- '" + path +
                      "' >/dev/null 2>&1")
                         .c_str()) == 0;
}

// In a directory whose default ACL lets user 65534 read and write what is made
// in it, a file closed to that user stays closed after a save, and keeps
// exactly the ACL it had: the new file is not left with the one the directory
// would give it.
TEST_F(SaveKeepsFileTest, TheAclIsLeftAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to check as another user what a save left";
  if (OutputOf("getfacl --version").empty()) {
    GTEST_SKIP()
        << "getfacl is missing (the acl package; scripts/install-deps.sh test installs it)";
  }
  fs::permissions(directory, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  fs::create_directory("shared");
  if (std::system("setfacl -m u:65534:rwx -d -m u:65534:rw shared 2>/dev/null") != 0) {
    GTEST_SKIP() << "the file system of " << directory << " takes no ACLs";
  }
  struct Case {
    const char* what;
    const char* own_acl;  // setfacl's arguments for the file's own ACL
  };
  const std::vector<Case> cases = {
      {"its own ACL removed", "-b"},
      {"an ACL of its own", "--set u::rw-,g::r--,o::---,u:12345:r--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetFileErrorState();
    ResetWorldFileState();
    const std::string name = "shared/w.wld";
    fs::remove(name);
    WriteFile(name, OldBytes());
    ASSERT_EQ(chmod(name.c_str(), 0640), 0);
    ASSERT_EQ(std::system(("setfacl " + std::string(c.own_acl) + " " + name).c_str()), 0);
    const std::string acl = OutputOf("getfacl -p " + name);
    ASSERT_FALSE(acl.empty());
    ASSERT_FALSE(ReadableByNobody(name)) << "the test's file is open to user 65534 already";
    const ino_t inode = StatusOf(name).st_ino;

    ASSERT_EQ(Save(name), 0) << last_exit.console_line;
    EXPECT_NE(StatusOf(name).st_ino, inode) << "replaced by a file given exactly its ACL";
    EXPECT_TRUE(HoldsTheSavedWorld(name));
    EXPECT_FALSE(ReadableByNobody(name)) << "the save opened the file to user 65534";
    EXPECT_EQ(OutputOf("getfacl -p " + name), acl);
    EXPECT_EQ(StatusOf(name).st_mode & 07777, 0640u);
    EXPECT_EQ(ListDirectory("shared"), "w.wld");
  }
}

// The unprivileged user cannot give a new file root's group: the file is
// written in place and keeps it.
TEST_F(SaveKeepsFileTest, GroupOwnerIsKept) {
  if (RerunUnprivileged([](const fs::path& directory) {
        ASSERT_EQ(chown(directory.c_str(), Nobody, Nobody), 0);
        const std::string name = (directory / "w.wld").string();
        WriteFile(name, OldBytes());
        ASSERT_EQ(chown(name.c_str(), Nobody, 0), 0);
        ASSERT_EQ(chmod(name.c_str(), 0664), 0);
      })) {
    return;
  }
  if (PreparedDirectory().empty()) GTEST_SKIP() << "needs root to give the file root's group";
  const std::string name = (PreparedDirectory() / "w.wld").string();
  ASSERT_EQ(Save(name), 0) << last_exit.console_line;
  const struct stat info = StatusOf(name);
  EXPECT_EQ(info.st_uid, Nobody);
  EXPECT_EQ(info.st_gid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_TRUE(HoldsTheSavedWorld(name));
  EXPECT_EQ(ListDirectory(PreparedDirectory()), "w.wld");
}

// In a shared sticky directory only the owner of a file may rename over it;
// a file of root's that anyone may write is written in place.
TEST_F(SaveKeepsFileTest, WritableFileOfAnotherUserInAStickyDirectory) {
  if (RerunUnprivileged([](const fs::path& directory) {
        const fs::path shared = directory / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        const std::string name = (shared / "w.wld").string();
        WriteFile(name, OldBytes());
        ASSERT_EQ(chmod(name.c_str(), 0666), 0);
      })) {
    return;
  }
  if (PreparedDirectory().empty()) GTEST_SKIP() << "needs root to make the shared directory";
  const std::string shared = (PreparedDirectory() / "shared").string();
  const std::string name = shared + "/w.wld";
  const ino_t inode = StatusOf(name).st_ino;
  EXPECT_TRUE(ProbeCreate(name));
  ASSERT_EQ(Save(name), 0) << last_exit.console_line;
  const struct stat info = StatusOf(name);
  EXPECT_EQ(info.st_ino, inode);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_TRUE(HoldsTheSavedWorld(name));
  EXPECT_EQ(ListDirectory(shared), "w.wld");
}

// In `directory`: a sticky directory anyone may write ("shared"), a world
// file anyone may write beside it, and in "shared" two links a stranger made,
// one to that file and one to a file not there yet.
void PlantForeignLinks(const fs::path& directory) {
  const fs::path shared = directory / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const fs::path target = directory / "target.wld";
  std::ofstream(target, std::ios::binary) << SaveKeepsFileTest::OldBytes();
  ASSERT_EQ(chmod(target.c_str(), 0666), 0);
  fs::create_symlink("../target.wld", shared / "link.wld");
  fs::create_symlink("../later.wld", shared / "later.wld");
  for (const char* name : {"link.wld", "later.wld"}) {
    ASSERT_EQ(lchown((shared / name).c_str(), Stranger, Stranger), 0);
  }
}

// A link in a sticky directory anyone may write is followed only when its
// owner is the directory's or ours; otherwise nothing is written anywhere.
TEST_F(SaveKeepsFileTest, LinkPlantedByAnotherUserInAStickyDirectoryIsNotFollowed) {
  const bool as_root = geteuid() == 0;
  if (!as_root && PreparedDirectory().empty()) {
    GTEST_SKIP() << "needs root to plant a stranger's links";
  }
  const fs::path directory = as_root ? fs::current_path() : PreparedDirectory();
  if (as_root) PlantForeignLinks(directory);
  const std::string shared = (directory / "shared").string();
  for (const std::string& link : {shared + "/link.wld", shared + "/later.wld"}) {
    SCOPED_TRACE(link);
    ResetFileErrorState();
    ResetWorldFileState();
    EXPECT_FALSE(ProbeCreate(link));
    EXPECT_EQ(Save(link), AccessDenied);
    EXPECT_EQ(last_exit.console_line,
              "Runtime error 005 creating '" + link +
                  "': a link another user made in a shared directory is not followed");
  }
  EXPECT_EQ(ReadFile((directory / "target.wld").string()), OldBytes());
  EXPECT_EQ(ListDirectory(directory.string()), "shared target.wld");
  EXPECT_EQ(ListDirectory(shared), "later.wld link.wld");

  // A link of our own is followed; so is, for root, one of the directory's owner.
  const std::string own = shared + "/own.wld";
  fs::create_symlink("../target.wld", own);
  if (as_root) {
    ASSERT_EQ(lchown(own.c_str(), StatusOf(shared).st_uid, 0), 0);
  }
  ResetFileErrorState();
  ResetWorldFileState();
  ASSERT_EQ(Save(own), 0) << last_exit.console_line;
  EXPECT_TRUE(HoldsTheSavedWorld((directory / "target.wld").string()));
  EXPECT_TRUE(fs::is_symlink(own));
  if (as_root) RerunUnprivileged(PlantForeignLinks);
}

}  // namespace
}  // namespace quorvin
