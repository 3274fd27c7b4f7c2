// Saves of one file that run at once take turns: whatever runs together (two
// program windows, converters, names that are links of one file), the file
// ends as one whole world, and a save that cannot have its turn says so.
#include "files/save_turns.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/posix_files.h"
#include "files/text_file.h"
#include "files/whole_file.h"
#include "files_fixture.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

class SaveTurnsTest : public FilesTest {
 protected:
  // What saver `k` writes: lines of its own letter, a byte longer than the
  // previous saver's, so that any mix of two shows.
  static std::string WorldOf(int k) {
    std::string text;
    const std::string line = std::string(70, static_cast<char>('a' + k)) + "\r\n";
    while (text.size() < 30000)
      text += line;
    return text + std::string(static_cast<std::size_t>(k), '!');
  }

  // Runs `savers` children at once, saver k writing WorldOf(k) as names[k % size];
  // true when every one of them ended with 0.
  static bool SaveAtOnce(int savers, const std::vector<std::string>& names) {
    std::vector<pid_t> children;
    for (int k = 0; k < savers; ++k) {
      const pid_t child = fork();
      if (child < 0) return false;
      if (child == 0) {
        std::string report;
        const int code =
            WriteWholeFile(names[static_cast<std::size_t>(k) % names.size()], WorldOf(k), report);
        _exit(code);
      }
      children.push_back(child);
    }
    bool all_saved = true;
    for (const pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      all_saved = all_saved && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return all_saved;
  }

  // Which saver's world `name` holds whole; -1 when none.
  static int WhoseWorld(const std::string& name, int savers) {
    const std::string bytes = ReadFile(name);
    for (int k = 0; k < savers; ++k) {
      if (bytes == WorldOf(k)) return k;
    }
    return -1;
  }
};

// Writes that take their time, so that saves running at once overlap.
class SlowWrites final : public LinuxFiles {
 public:
  HostResult<std::size_t> Write(int fd, const void* from, std::size_t bytes) override {
    usleep(50);
    return LinuxFiles::Write(fd, from, bytes);
  }
};
SlowWrites slow_writes;

// A file with a second link is written in place, the saves at once through
// one name or through both; a file with one link is replaced.
TEST_F(SaveTurnsTest, SavesAtOnceEndAsOneWholeWorld) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool slow;
    bool linked = true;
  };
  const std::vector<Case> cases = {
      {"in place, one name, full speed", {"t.wld"}, false},
      {"in place, one name, slow writes", {"t.wld"}, true},
      {"in place, both names, slow writes", {"t.wld", "u.wld"}, true},
      {"replaced, slow writes", {"t.wld"}, true, false},
  };
  constexpr int Rounds = 10;
  constexpr int Savers = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetHostFilesState();
    if (c.slow) UseFiles(slow_writes);
    int mixed = 0;
    for (int round = 0; round < Rounds; ++round) {
      fs::remove("t.wld");
      fs::remove("u.wld");
      WriteFile("t.wld", "old world\r\n");
      if (c.linked) fs::create_hard_link("t.wld", "u.wld");
      EXPECT_TRUE(SaveAtOnce(Savers, c.names)) << "round " << round;
      if (WhoseWorld("t.wld", Savers) < 0) ++mixed;
      if (c.linked) {
        EXPECT_TRUE(fs::equivalent("t.wld", "u.wld"));
      }
      EXPECT_EQ(ListDirectory(), c.linked ? "t.wld u.wld" : "t.wld") << "round " << round;
    }
    EXPECT_EQ(mixed, 0) << "of " << Rounds << " rounds of " << Savers << " saves at once";
  }
}

// Another program's save of `name`, under way for as long as the test holds it.
class SaveUnderWay {
 public:
  explicit SaveUnderWay(const std::string& name) : fd_(open(name.c_str(), O_WRONLY | O_CLOEXEC)) {
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0) << name;
  }
  ~SaveUnderWay() { End(); }
  SaveUnderWay(const SaveUnderWay&) = delete;
  SaveUnderWay& operator=(const SaveUnderWay&) = delete;
  void End() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Naps that take no time: each is counted, and the save under way may end
// after a given number of them.
int naps = 0;
int naps_until_done = -1;
SaveUnderWay* under_way = nullptr;
class CountedNaps final : public LinuxFiles {
 public:
  void Nap(unsigned ms) override {
    EXPECT_EQ(ms, TurnNapMs);
    if (++naps == naps_until_done && under_way != nullptr) under_way->End();
  }
};
CountedNaps counted_naps;

class TurnWaitTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_TRUE(AllocWorld(3, 2));
    SetCell(1, 1);
    WriteFile("t.wld", OldWorld);
    fs::create_hard_link("t.wld", "u.wld");
    UseFiles(counted_naps);
    naps = 0;
    naps_until_done = -1;
    under_way = nullptr;
  }

  static constexpr std::string_view OldWorld =
      "2\r\n1\r\n0\r\n0\r\nB\r\nThe world itself:\r\n**\r\n";
  static constexpr int NapsInTheLimit = TurnWaitLimitMs / TurnNapMs;
};

// A save or a load waits while another save holds the file, and goes on
// once that save is done.
TEST_F(TurnWaitTest, ASaveOrALoadWaitsForTheSaveUnderWay) {
  SaveUnderWay other("u.wld");
  under_way = &other;
  naps_until_done = 3;
  ASSERT_EQ(Save("t.wld"), 0) << last_exit.console_line;
  EXPECT_EQ(naps, 3);
  EXPECT_EQ(ReadFile("u.wld").substr(0, 3), "3\t:");

  SaveUnderWay another("u.wld");
  under_way = &another;
  naps = 0;
  naps_until_done = 5;
  ResetWorldState();
  ASSERT_EQ(Load("t.wld"), 0) << last_exit.console_line;
  EXPECT_EQ(naps, 5);
  EXPECT_EQ(WorldPicture(), "*..|...");
  EXPECT_EQ(ListDirectory(), "t.wld u.wld");
}

// A turn not had within the limit: the save or load fails with its own code
// and a line that says why, and nothing is written.
TEST_F(TurnWaitTest, ATurnNotHadInTimeEndsWithItsOwnCode) {
  SaveUnderWay other("u.wld");
  EXPECT_EQ(Save("t.wld"), LockViolation);
  EXPECT_EQ(last_exit.console_line,
            "Runtime error 033 creating 't.wld': another program has been saving it for 10 "
            "seconds; try again when it is done");
  EXPECT_EQ(naps, NapsInTheLimit);
  EXPECT_EQ(AbandonWorldFile(), "");
  EXPECT_EQ(ReadFile("t.wld"), OldWorld);
  EXPECT_EQ(ListDirectory(), "t.wld u.wld");

  ResetFileErrorState();
  ResetWorldState();
  naps = 0;
  EXPECT_EQ(Load("t.wld"), LockViolation);
  EXPECT_EQ(last_exit.console_line,
            "Runtime error 033 opening 't.wld': another program has been saving it for 10 "
            "seconds; try again when it is done");
  EXPECT_EQ(naps, NapsInTheLimit);

  ResetFileErrorState();
  naps = 0;
  std::string report;
  EXPECT_EQ(WriteWholeFile("u.wld", "new contents", report), LockViolation);
  EXPECT_EQ(report.rfind("Runtime error 033 creating 'u.wld': another program", 0), 0u) << report;
  EXPECT_EQ(ReadFile("t.wld"), OldWorld);
  EXPECT_EQ(ListDirectory(), "t.wld u.wld");
}

// Waiting stays responsive: a Ctrl-Break (or a stop signal, which acts as
// one) ends the program at once, with nothing written and the file free.
TEST_F(TurnWaitTest, CtrlBreakWhileWaitingEndsAtOnce) {
  SaveUnderWay other("u.wld");
  backend.CtrlBreak();
  EXPECT_EQ(Save("t.wld"), 255);
  EXPECT_EQ(naps, 0);
  EXPECT_EQ(AbandonWorldFile(), "");
  other.End();
  EXPECT_EQ(ReadFile("t.wld"), OldWorld);
  EXPECT_EQ(ListDirectory(), "t.wld u.wld");
  SaveUnderWay after("t.wld");  // the file is free again
}

// The converter holds the stop signals back while it writes; one that comes
// while it waits for its turn ends the wait, and then the converter.
bool stop_came = false;
void NoteStop(int /*signal*/) {
  stop_came = true;
}
class NapsThenAStop final : public LinuxFiles {
 public:
  void Nap(unsigned /*ms*/) override { raise(SIGTERM); }
};
NapsThenAStop naps_then_a_stop;

TEST_F(TurnWaitTest, AStopSignalHeldBackEndsTheWait) {
  SaveUnderWay other("u.wld");
  struct sigaction noting {};
  struct sigaction previous {};
  noting.sa_handler = NoteStop;
  sigemptyset(&noting.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &noting, &previous), 0);
  UseFiles(naps_then_a_stop);
  stop_came = false;
  std::string report;
  const int code = WriteWholeFile("t.wld", "new contents", report);
  sigaction(SIGTERM, &previous, nullptr);
  EXPECT_EQ(code, LockViolation);
  EXPECT_EQ(report,
            "Runtime error 033 creating 't.wld': stopped while another program was saving it");
  EXPECT_TRUE(stop_came) << "the signal is delivered once the wait is given up";
  EXPECT_EQ(ReadFile("t.wld"), OldWorld);
  EXPECT_EQ(ListDirectory(), "t.wld u.wld");
}

}  // namespace
}  // namespace quorvin
