// quorvin --worlds, as the desktop menu starts the program: the user's own
// worlds folder under the XDG data directory, made on the first start with
// copies of the example worlds, and the program running in it.
#include "driver/own_worlds.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver_helpers.h"
#include "files/posix_files.h"
#include "files/unprivileged.h"
#include "platform/exit.h"
#include "platform/program_state.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Permissions(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Sets an environment variable for the life of the test, or unsets it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A still block, which a save one generation on writes unchanged but for
// the generation.
std::vector<std::string> Block() {
  return MapRows(10, 10, {{4, 4}, {5, 4}, {4, 5}, {5, 5}});
}

// A home of its own with no .local in it, no XDG_DATA_HOME, and a folder of
// example worlds: a copy of those that ship, a still block, and files that
// are no example (another name, a hidden one, a folder).
class OwnWorldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvin-own-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directory(Home());
    home_.Set(Home().string());
    fs::create_directory(Examples());
    for (const auto& entry : fs::directory_iterator(QUORVIN_WORLDS_DIR)) {
      if (entry.path().extension() == ".wld")
        fs::copy_file(entry.path(), Examples() / entry.path().filename());
    }
    Write(Examples() / "block.wld", WorldText(Block()));
    Write(Examples() / "notes.txt", "not a world");
    Write(Examples() / ".hidden.wld", WorldText(Block()));
    fs::create_directory(Examples() / "folder.wld");
    SetExampleWorldsFolder(Examples().string());
  }
  void TearDown() override {
    SetExampleWorldsFolder("");
    std::error_code ignored;
    fs::permissions(Home(), fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  fs::path Home() const { return root_ / "home"; }
  fs::path Examples() const { return root_ / "examples"; }
  fs::path Folder() const { return Home() / ".local/share/quorvin/worlds"; }
  std::vector<std::string> ExampleNames() const {
    return {"acorn.wld", "block.wld", "glider-gun.wld", "oscillators.wld", "soup.wld"};
  }
  // Every example copied whole into `folder`, and nothing else there.
  void ExpectCopies(const fs::path& folder) const {
    EXPECT_EQ(Names(folder), ExampleNames());
    for (const std::string& name : ExampleNames()) {
      EXPECT_EQ(Contents(folder / name), Contents(Examples() / name)) << name;
      EXPECT_EQ(Permissions(folder / name), 0666 & ~CurrentUmask()) << name;
    }
  }

  fs::path root_;
  ScopedVariable home_{"HOME", std::nullopt};
  ScopedVariable data_home_{"XDG_DATA_HOME", std::nullopt};
};

// The first start makes the folder, open to its user alone, with a copy of
// each example in it, and runs there: the world-name prompt finds the
// copies by their names, and the exit prompt writes the copy.
TEST_F(OwnWorldsTest, FirstStartCopiesTheExamplesAndRunsInTheFolder) {
  ProgramRunner runner;
  runner.Key(' ')
      .Check([this] {
        EXPECT_EQ(ReadRow(0),
                  "Give name of world to use; just 'enter' to make a new one, 'escape' to exit.");
        EXPECT_EQ(fs::current_path(), Folder());
        ExpectCopies(Folder());
      })
      .Keys("block.wld\r")
      .Check([] { EXPECT_EQ(StatusRow(), ExpectedStatus("0", 0, "block.wld")); })
      .Key(KeyEsc)
      .Keys("\r");
  const RunResult result = runner.Run({"--worlds", "ignored.wld"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(Contents(Folder() / "block.wld"), WorldText(Block(), 1));
  EXPECT_EQ(Contents(Examples() / "block.wld"), WorldText(Block()));
  for (const fs::path& made :
       {Home() / ".local", Home() / ".local/share", Folder().parent_path(), Folder()})
    EXPECT_EQ(Permissions(made), 0700u) << made;
  EXPECT_TRUE(runner.FileNames().empty()) << "nothing was written where the program was started";
}

struct WhereCase {
  const char* name;
  std::optional<std::string> data_home;  // under the test's root, or as it is when relative
  std::string folder;                    // under the test's root
};

// The folder is under XDG_DATA_HOME when that is an absolute path; otherwise
// under .local/share in the home directory.
TEST_F(OwnWorldsTest, TheFolderIsInTheDataHome) {
  const std::vector<WhereCase> cases = {
      {"XDG_DATA_HOME", "/data", "data/quorvin/worlds"},
      {"XDG_DATA_HOME with a slash at its end", "/data/", "data/quorvin/worlds"},
      {"XDG_DATA_HOME not set", std::nullopt, "home/.local/share/quorvin/worlds"},
      {"XDG_DATA_HOME empty", "", "home/.local/share/quorvin/worlds"},
      {"XDG_DATA_HOME relative", "relative", "home/.local/share/quorvin/worlds"},
  };
  for (const WhereCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> data_home = c.data_home;
    if (data_home && data_home->starts_with('/')) data_home = root_.string() + *data_home;
    data_home_.Set(data_home);
    EXPECT_EQ(OwnWorldsFolder(), (root_ / c.folder).string());
    ProgramRunner runner;
    runner.Key(' ').Check([&] { EXPECT_EQ(fs::current_path(), root_ / c.folder); }).Key(KeyEsc);
    EXPECT_EQ(runner.Run({"--worlds"}).exit_code, 0);
    ExpectCopies(root_ / c.folder);
    fs::remove_all(root_ / "data");
    fs::remove_all(Home() / ".local");
    EXPECT_FALSE(fs::exists(root_ / "relative")) << "a relative XDG_DATA_HOME is no folder";
  }
}

// Once the folder is there it is the user's: later starts copy nothing into
// it, and what the user did with the copies stays.
TEST_F(OwnWorldsTest, LaterStartsLeaveTheFolderAsItIs) {
  fs::create_directories(Folder());
  Write(Folder() / "block.wld", "the user's own");
  Write(Folder() / "mine.wld", WorldText(Block()));
  ProgramRunner runner;
  runner.Key(' ').Keys("mine.wld\r").Key(KeyEsc).Keys("n\r");
  EXPECT_EQ(runner.Run({"--worlds"}).exit_code, 0);
  EXPECT_EQ(Names(Folder()), (std::vector<std::string>{"block.wld", "mine.wld"}));
  EXPECT_EQ(Contents(Folder() / "block.wld"), "the user's own");
}

// The name a copy is for, taken by a file the user makes while the copy is
// written: the first write of a copy makes it.
fs::path name_taken_meanwhile;
class WritesAfterTheNameIsTaken final : public LinuxFiles {
 public:
  HostResult<std::size_t> Write(int fd, const void* from, std::size_t bytes) override {
    if (!name_taken_meanwhile.empty()) {
      quorvin::Write(name_taken_meanwhile, "the user's own");
      name_taken_meanwhile.clear();
    }
    return LinuxFiles::Write(fd, from, bytes);
  }
};
WritesAfterTheNameIsTaken writes_after_the_name_is_taken;

class WritesToAFullDisk final : public LinuxFiles {
 public:
  HostResult<std::size_t> Write(int /*fd*/, const void* /*from*/, std::size_t /*bytes*/) override {
    return {0, ENOSPC};
  }
};
WritesToAFullDisk writes_to_a_full_disk;

// EnterOwnWorlds on its own, for what the file calls show: the run resets
// them as it starts, before the folder is entered.
class EnterOwnWorldsTest : public OwnWorldsTest {
 protected:
  void SetUp() override {
    OwnWorldsTest::SetUp();
    ResetProgramState();
  }
  void TearDown() override {
    ResetProgramState();
    fs::current_path(started_in_);
    OwnWorldsTest::TearDown();
  }

 private:
  fs::path started_in_ = fs::current_path();
};

// A copy takes its name only if nothing has it when the copy is whole: a
// file the user made meanwhile stays, and the copy goes.
TEST_F(EnterOwnWorldsTest, ACopyNeverReplacesAFileThatTookItsName) {
  UseFiles(writes_after_the_name_is_taken);
  name_taken_meanwhile = Folder() / "acorn.wld";  // the first copy, by name
  EnterOwnWorlds();
  EXPECT_TRUE(name_taken_meanwhile.empty()) << "the copy was not written";
  EXPECT_EQ(Contents(Folder() / "acorn.wld"), "the user's own");
  EXPECT_EQ(Names(Folder()), ExampleNames()) << "no temporary file is left";
  EXPECT_EQ(Contents(Folder() / "soup.wld"), Contents(Examples() / "soup.wld"));
  EXPECT_EQ(fs::current_path(), Folder());
}

// A copy that cannot be written ends the program with the file error's
// code; nothing of it is left, under its name or another.
TEST_F(EnterOwnWorldsTest, ACopyThatFailsEndsTheProgramAndLeavesNothing) {
  UseFiles(writes_to_a_full_disk);
  try {
    EnterOwnWorlds();
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 101);
    EXPECT_EQ(exit.console_line, "Runtime error 101 writing '" + (Folder() / "acorn.wld").string() +
                                     "': No space left on device");
    EXPECT_EQ(exit.stream, ConsoleStream::Err);
  }
  EXPECT_EQ(Names(Folder()), std::vector<std::string>{});
}

struct FailureCase {
  const char* name;
  std::function<void(const fs::path& root)> prepare;
  std::optional<std::string> data_home;  // under the root
  int exit_code;
  std::string console;  // "ROOT" stands for the test's root
};

// A folder that cannot be made or entered ends the program with the file
// error's code and its line; so does a home that may not be written (for
// its user, who is not root). Without graphics nothing is made.
TEST_F(OwnWorldsTest, AFolderThatCannotBeUsedEndsTheProgram) {
  const std::vector<FailureCase> cases = {
      {"no graphics", {}, std::nullopt, 1, "BGI Error: Graphics not initialized (use InitGraph)\n"},
      {"XDG_DATA_HOME under a file", [](const fs::path& root) { Write(root / "file", ""); },
       "/file/data", 3,
       "Runtime error 003 creating 'ROOT/file/data/quorvin/worlds': Not a directory\n"},
      {"the folder a file",
       [](const fs::path& root) {
         fs::create_directories(root / "data/quorvin");
         Write(root / "data/quorvin/worlds", "");
       },
       "/data", 3, "Runtime error 003 opening 'ROOT/data/quorvin/worlds': Not a directory\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.prepare) c.prepare(root_);
    data_home_.Set(c.data_home ? std::optional<std::string>(root_.string() + *c.data_home)
                               : std::nullopt);
    ProgramRunner runner;
    runner.SetGraphicsFails(c.exit_code == 1);
    const RunResult result = runner.Run({"--worlds"});
    EXPECT_EQ(result.exit_code, c.exit_code);
    std::string console = c.console;
    if (const std::size_t at = console.find("ROOT"); at != std::string::npos)
      console.replace(at, 4, root_.string());
    EXPECT_EQ(result.out + result.err, console);
    EXPECT_FALSE(fs::exists(Home() / ".local"));
    EXPECT_TRUE(runner.FileNames().empty());
  }
}

TEST_F(OwnWorldsTest, AHomeThatMayNotBeWrittenEndsTheProgram) {
  if (RerunUnprivileged()) return;
  fs::permissions(Home(), fs::perms::owner_read | fs::perms::owner_exec);
  ProgramRunner runner;
  const RunResult result = runner.Run({"--worlds"});
  EXPECT_EQ(result.exit_code, 5);
  EXPECT_EQ(result.err, "Runtime error 005 creating '" + (Home() / ".local").string() +
                            "': Permission denied\n");
}

}  // namespace
}  // namespace quorvin
