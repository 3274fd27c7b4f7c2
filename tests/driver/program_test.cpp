// The whole program from its command line to its exit code: the typical run,
// the choice of a world, the exit prompt and the ways the program ends early.
#include "driver/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/cells.h"
#include "driver_helpers.h"
#include "files/posix_files.h"
#include "files/text_file.h"
#include "files/world_file.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "world/world.h"

namespace quorvin {
namespace {

constexpr const char* WorldNamePrompt =
    "Give name of world to use; just 'enter' to make a new one, 'escape' to exit.";

// A blinker lying across row 10 and a block, in an 80 x 60 world.
std::vector<std::string> BlinkerAcross() {
  return MapRows(80, 60, {{10, 10}, {11, 10}, {12, 10}, {30, 30}, {31, 30}, {30, 31}, {31, 31}});
}
// The same blinker one generation later, standing up.
std::vector<std::string> BlinkerUp() {
  return MapRows(80, 60, {{11, 9}, {11, 10}, {11, 11}, {30, 30}, {31, 30}, {30, 31}, {31, 31}});
}

// The Overview's road: a world from the command line, the help page, Space,
// the editor with a changed cell and S, Esc back to the loop at generation 0,
// Esc, and Y at the exit prompt.
TEST(Program, TypicalRun) {
  ProgramRunner runner;
  runner.WriteFile("life.wld", WorldText(BlinkerAcross(), 5, 100, "Block"));
  runner
      .Check([] {
        EXPECT_EQ(
            ReadRow(0),
            "Quorvin!  An implementation of Conways Game of Life, by the Quorvin Developers.");
      })
      .Key(' ')  // dismisses the help page; the world runs
      .Check([] {
        EXPECT_EQ(Generation, 6);
        EXPECT_EQ(StatusRow(), ExpectedStatus("5", 100, "life.wld"));
        EXPECT_EQ(CellCornerColour(10, 10), Blue);
        EXPECT_EQ(CellCornerColour(11, 9), Black);
        EXPECT_EQ(CellTopEdgeColour(30, 30), Blue);  // a block
      })
      .Key(' ')  // Cross
      .Check([] {
        EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
        EXPECT_EQ(CellCornerColour(30, 30), Blue);
        EXPECT_EQ(CellTopEdgeColour(30, 30), Black);
      })
      .Key('E')
      .Check([] {
        EXPECT_EQ(StatusRow(), EditorHelp);
        // Blocks while editing, each in the colour of its own age.
        EXPECT_NE(CellTopEdgeColour(30, 30), Black);
        EXPECT_EQ(CellTopEdgeColour(30, 30), CellCornerColour(30, 30));
      })
      .Key(' ')  // the cell under the cursor, (1, 1), comes alive
      .Key('S')
      .Check([&runner] {
        // Written as the editor has it: generation 7, the style of the run loop.
        std::vector<std::string> rows = BlinkerAcross();
        rows[0][0] = '*';
        EXPECT_EQ(runner.ReadFile("life.wld"), WorldText(rows, 7, 100, "Cross"));
      })
      .Key(KeyEsc)  // leaves the editor
      .Check([] {
        EXPECT_EQ(Generation, 1);
        EXPECT_EQ(StatusRow(), ExpectedStatus("0", 100, "life.wld"));
        EXPECT_EQ(CellCornerColour(1, 1), Blue);
      })
      .Key(KeyEsc)  // ends the run loop
      .Check([] { EXPECT_EQ(StatusRow().substr(0, 34), std::string(ExitQuestion) + "Y"); })
      .Keys("\r");
  const RunResult result = runner.Run({"life.wld"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // The lone cell died in the last generation; the blinker stands up.
  EXPECT_EQ(runner.ReadFile("life.wld"), WorldText(BlinkerUp(), 1, 100, "Cross"));
  EXPECT_FALSE(GraphicsStarted());
  EXPECT_EQ(WorldWidth, 0);  // released
}

// The world written at the exit prompt is one generation ahead of the last
// frame on the screen, and records the delay and style set in the loop.
TEST(Program, WrittenWorldIsOneGenerationAheadOfTheLastFrame) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlinkerAcross(), 0, 0, "Block"));
  std::string shown_generation;
  bool shown_up = false;
  runner.Key(' ').Idle(6).Key('+').Check([&] {
    shown_generation = ShownGeneration();
    shown_up = CellCornerColour(11, 9) != Black && CellCornerColour(10, 10) == Black;
  });
  runner.Key(KeyEsc).Keys("\r");
  ASSERT_EQ(runner.Run({"w.wld"}).exit_code, 0);
  EXPECT_EQ(shown_generation, "7");
  EXPECT_TRUE(shown_up);
  EXPECT_EQ(runner.ReadFile("w.wld"), WorldText(BlinkerAcross(), 8, 1, "Block"));
}

struct ArgumentCase {
  std::vector<std::string> arguments;
  std::string expected;
};

TEST(CommandLineArgument, FirstWordOnly) {
  const std::vector<ArgumentCase> cases = {
      {{}, ""},
      {{"a.wld"}, "a.wld"},
      {{"a.wld", "b.wld"}, "a.wld"},
      {{"a.wld b.wld"}, "a.wld"},
      {{"a.wld\tb"}, "a.wld"},
      {{"a\x1f"
        "b"},
       "a"},
      {{"  a.wld"}, "a.wld"},
      {{"", "b.wld"}, "b.wld"},
      {{" ", "\t"}, ""},
      {{"\"a b\""}, "\"a"},  // no quoting
      {{"caf\xe9.wld"}, "caf\xe9.wld"},
      {{std::string(300, 'x')}, std::string(255, 'x')},
      {{"sub/dir/w"}, "sub/dir/w"},  // no extension added, no path searched
  };
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(CommandLineArgument(c.arguments), c.expected)
        << "case: " << (c.arguments.empty() ? "(none)" : c.arguments[0]);
  }
}

// The world named first runs at once: no prompt. A name cut at 255 characters
// is the name used.
TEST(Program, RunsTheWorldNamedFirstOnTheCommandLine) {
  const std::string long_name(255, 'n');
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{"w.wld", "other.wld"}, "w.wld"},
      {{"w.wld other.wld"}, "w.wld"},
      {{long_name + "more"}, long_name},
  };
  for (const auto& [arguments, file_used] : runs) {
    const std::string file = file_used;
    ProgramRunner runner;
    runner.WriteFile("w.wld", WorldText(BlinkerAcross()));
    runner.WriteFile("other.wld", WorldText(MapRows(10, 10, {})));
    runner.WriteFile(long_name, WorldText(BlinkerAcross()));
    runner.Key(' ')
        .Check([file] {
          EXPECT_EQ(WorldFileName, file);
          EXPECT_EQ(WorldWidth, 80);
          EXPECT_EQ(StatusRow().substr(0, 14), "Generation: 0 ");
        })
        .Key(KeyEsc)
        .Keys("n\r");
    EXPECT_EQ(runner.Run(arguments).exit_code, 0) << arguments[0];
  }
}

// A command-line name without a file, one with a wildcard, or one that is
// not an ordinary file is dropped without a message and the prompt follows.
TEST(Program, CommandLineNameWithoutAFileGivesThePrompt) {
  for (const char* name : {"missing.wld", "*.wld", "w.wl?", "/dev/null"}) {
    ProgramRunner runner;
    runner.WriteFile("w.wld", WorldText(BlinkerAcross()));
    runner.Key(' ')
        .Check([] {
          EXPECT_EQ(ReadRow(0), WorldNamePrompt);
          EXPECT_EQ(ReadRow(1), "");  // the empty answer; row 2 holds its cursor mark
          for (int row = 3; row < ScreenTextRows; ++row) {
            EXPECT_EQ(ReadRow(row), "") << row;
          }
          EXPECT_EQ(WorldFileName, "");
        })
        .Keys("w.wld\r")
        .Key(KeyEsc)
        .Keys("n\r");
    EXPECT_EQ(runner.Run({name}).exit_code, 0) << name;
  }
}

// Esc at the world-name prompt ends the program with 0, whatever was typed,
// and nothing is read or written.
TEST(Program, EscAtTheWorldNamePromptEndsWithoutWriting) {
  for (const char* typed : {"", "w.wld", "new.wld"}) {
    ProgramRunner runner;
    const std::string world = WorldText(BlinkerAcross());
    runner.WriteFile("w.wld", world);
    runner.Key(' ');
    if (*typed != '\0') runner.Keys(typed);
    runner.Key(KeyEsc);
    const RunResult result = runner.Run();
    EXPECT_EQ(result.exit_code, 0) << typed;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(runner.FileNames(), std::vector<std::string>{"w.wld"});
    EXPECT_EQ(runner.ReadFile("w.wld"), world);
    EXPECT_EQ(WorldWidth, 0);
    EXPECT_FALSE(GraphicsStarted());
    EXPECT_EQ(ReadRow(1), typed);
  }
}

// Names without a file: a blank row, the message, and the next answer on the
// row below; the prompt itself is not written again.
TEST(Program, WorldNamePromptRowsWhenNamesAreRefused) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlinkerAcross()));
  runner.Key(' ')
      .Keys("nope.wld\r")
      .Keys("also\r")
      .Check([] {
        EXPECT_EQ(ReadRow(0), WorldNamePrompt);
        EXPECT_EQ(ReadRow(1), "nope.wld");
        EXPECT_EQ(ReadRow(2), "");
        EXPECT_EQ(ReadRow(3), "File 'nope.wld' doesn't exist. Try again.");
        EXPECT_EQ(ReadRow(4), "also");
        EXPECT_EQ(ReadRow(5), "");
        EXPECT_EQ(ReadRow(6), "File 'also' doesn't exist. Try again.");
        EXPECT_EQ(ReadRow(7), "");
        EXPECT_EQ(TextColourAt(0, 3 * 8), Yellow);
        EXPECT_EQ(WorldFileName, "");
      })
      .Keys("w.wld\r")
      .Check([] { EXPECT_EQ(StatusRow(), ExpectedStatus("0", 0, "w.wld")); })
      .Key(KeyEsc)
      .Keys("n\r");
  EXPECT_EQ(runner.Run().exit_code, 0);
}

// An empty answer opens the new-world dialog; when its editor is left the new
// world runs at once, without the prompt again.
TEST(Program, EmptyAnswerMakesANewWorld) {
  ProgramRunner runner;
  runner.Key(' ')
      .Keys("\r")   // the world-name prompt: a new world
      .Keys("2\r")  // width: typed before the default 1, so 21
      .Keys("2\r")  // height 21
      .Keys("\r")   // delay 0
      .Keys("c\r")  // Cross
      .Keys("new.wld\r")
      .Check([&runner] {
        EXPECT_EQ(StatusRow(), EditorHelp);
        EXPECT_FALSE(runner.HasFile("new.wld"));  // the probe file is gone
      })
      .Key(' ')     // cell (1, 1) comes alive
      .Key(KeyEsc)  // leaves the editor
      .Check([] {
        EXPECT_EQ(StatusRow(), ExpectedStatus("0", 0, "new.wld"));
        EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
        EXPECT_EQ(CellCornerColour(1, 1), Blue);
        EXPECT_EQ(CellTopEdgeColour(1, 1), Black);
      })
      .Key(KeyEsc)
      .Keys("\r");
  EXPECT_EQ(runner.Run().exit_code, 0);
  EXPECT_EQ(runner.ReadFile("new.wld"), WorldText(MapRows(21, 21, {}), 1, 0, "Cross"));
}

struct ExitAnswerCase {
  const char* name;
  std::vector<std::string> answers;  // one key step each
  bool written;
  std::string status_row;  // the status line's row after the answers
};

void PrintTo(const ExitAnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class ExitPrompt : public ::testing::TestWithParam<ExitAnswerCase> {};

TEST_P(ExitPrompt, WritesOnYOnly) {
  const ExitAnswerCase& c = GetParam();
  ProgramRunner runner;
  const std::string world = WorldText(BlinkerAcross());
  runner.WriteFile("w.wld", world);
  runner.Key(' ').Key(KeyEsc);
  for (const std::string& answer : c.answers)
    runner.Keys(answer);
  const RunResult result = runner.Run({"w.wld"});
  EXPECT_EQ(result.exit_code, 0);
  if (c.written) {
    EXPECT_EQ(runner.ReadFile("w.wld"), WorldText(BlinkerUp(), 1));
  } else {
    EXPECT_EQ(runner.ReadFile("w.wld"), world);
  }
  EXPECT_EQ(StatusRow(), c.status_row);
  EXPECT_EQ(TextColourAt(0, StatusTop), Yellow);
  EXPECT_EQ(WorldWidth, 0);  // released after either answer
  EXPECT_FALSE(GraphicsStarted());
}

// The default "Y" and 15 blanks covers the status line up to column 48.
const std::string DefaultAnswerRow =
    std::string(ExitQuestion) + "Y" + std::string(18, ' ') + "File: 'w.wld'";
const std::string Blanks15(15, ' ');

INSTANTIATE_TEST_SUITE_P(
    Answers, ExitPrompt,
    ::testing::Values(
        ExitAnswerCase{"Enter", {"\r"}, true, DefaultAnswerRow},
        ExitAnswerCase{"Esc", {"\x1b"}, true, DefaultAnswerRow},
        ExitAnswerCase{"LowerY",
                       {"y\r"},
                       true,
                       std::string(ExitQuestion) + "yY" + std::string(17, ' ') + "File: 'w.wld'"},
        ExitAnswerCase{"LowerN",
                       {"n\r"},
                       false,
                       std::string(ExitQuestion) + "nY" + std::string(17, ' ') + "File: 'w.wld'"},
        ExitAnswerCase{"No",
                       {"No\r"},
                       false,
                       std::string(ExitQuestion) + "NoY" + std::string(16, ' ') + "File: 'w.wld'"},
        ExitAnswerCase{
            "XThenN", {"x\r", "n\r"}, false, std::string(ExitQuestion) + "xY" + Blanks15 + "nY"},
        ExitAnswerCase{"BlankThenEnter",
                       {" \r", "\r"},
                       true,
                       std::string(ExitQuestion) + " Y" + Blanks15 + "Y"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty answer is neither Y nor N: the question waits for another.
TEST(Program, EmptyExitAnswerIsAskedAgain) {
  ProgramRunner runner;
  const std::string world = WorldText(BlinkerAcross());
  runner.WriteFile("w.wld", world);
  runner.Key(' ').Key(KeyEsc);
  std::string delete_all;
  for (int i = 0; i < 16; ++i)
    delete_all += std::string{'\0', static_cast<char>(ScanDelete)};
  // The next answer starts one column right of the emptied one.
  runner.Keys(delete_all + "\r").Check([] {
    EXPECT_EQ(StatusRow(),
              std::string(ExitQuestion) + " Y" + std::string(17, ' ') + "File: 'w.wld'");
  });
  runner.Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
  EXPECT_EQ(runner.ReadFile("w.wld"), world);
}

// A Ctrl-Break typed while a large file loads ends the program there: the
// reader lets the platform take in input as it goes.
TEST(Program, CtrlBreakDuringALongLoadEndsWith255) {
  ProgramRunner runner;
  // 4 MB of blank lines before the header: all of it is read before the size is known.
  runner.WriteFile("big.wld", std::string(4 << 20, '\n') + WorldText(BlinkerAcross()));
  runner.Key(' ').CtrlBreak();
  const RunResult result = runner.Run({"big.wld"});
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out + result.err, "^C\n");
  EXPECT_EQ(WorldWidth, 0) << "the load ran to its end before the Ctrl-Break was seen";
  EXPECT_GT(runner.Backend().ServeCount(), 0);
  EXPECT_FALSE(WorldFileOpen());
}

// Writes that end the program as a Ctrl-Break does, after a number of them.
// Writes that end the program (a Ctrl-Break) after `writes_before_break` of them.
int writes_before_break = 0;
class BreakingWrites final : public LinuxFiles {
 public:
  HostResult<std::size_t> Write(int fd, const void* from, std::size_t bytes) override {
    if (writes_before_break-- == 0) BreakProgram();
    return LinuxFiles::Write(fd, from, bytes);
  }
};
BreakingWrites breaking_writes;

// A save the program ends part-way leaves no temporary file behind. Written
// in place (the file has a second link), the old world stays whole in the
// backup, which the console names.
TEST(Program, SaveEndedPartWayKeepsTheOldWorld) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "replaced");
    ProgramRunner runner;
    const std::string world = WorldText(BlinkerAcross());
    runner.WriteFile("w.wld", world);
    if (in_place) std::filesystem::create_hard_link(runner.PathOf("w.wld"), runner.PathOf("o.wld"));
    runner.Key(' ')
        .Key(KeyEsc)
        .Check([] {
          UseFiles(breaking_writes);
          writes_before_break = 3;
        })
        .Keys("\r");
    const RunResult result = runner.Run({"w.wld"});
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(result.out, "^C\n");
    std::vector<std::string> names = runner.FileNames();
    if (!in_place) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(names, std::vector<std::string>{"w.wld"});
      EXPECT_EQ(runner.ReadFile("w.wld"), world);
      continue;
    }
    ASSERT_EQ(names.size(), 3u);
    const std::string backup = names[0];
    EXPECT_EQ(backup.substr(0, 22), ".w.wld.quorvin-backup-");
    EXPECT_EQ(result.err, "The old world is kept in '" + backup + "'\n");
    EXPECT_EQ(runner.ReadFile(backup), world);
  }
}

// The backup such a save leaves is named on standard error when the program
// next opens the world, and again before it saves it; it is not removed.
TEST(Program, ABackupLeftBehindIsNamedAtStartUpAndBeforeASave) {
  ProgramRunner runner;
  const std::string world = WorldText(BlinkerAcross());
  runner.WriteFile("w.wld", world);
  std::filesystem::create_hard_link(runner.PathOf("w.wld"), runner.PathOf("o.wld"));
  runner.Key(' ')
      .Key(KeyEsc)
      .Check([] {
        UseFiles(breaking_writes);
        writes_before_break = 3;
      })
      .Keys("\r");
  ASSERT_EQ(runner.Run({"w.wld"}).exit_code, 255);
  const std::string backup = runner.FileNames()[0];
  ASSERT_EQ(backup.substr(0, 22), ".w.wld.quorvin-backup-");

  const std::string notice =
      "A backup of 'w.wld' from an interrupted save is kept in '" + backup +
      "'; it holds the world as it was before that save, and 'w.wld' may have been cut short.\n"
      "To restore it: cp '" +
      backup + "' 'w.wld' && rm '" + backup + "'\n";
  runner.Key(' ').Key(KeyEsc).Keys("\r");
  const RunResult result = runner.Run({"w.wld"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, notice + notice) << "named at the start and before the save";
  EXPECT_EQ(runner.FileNames(), (std::vector<std::string>{backup, "o.wld", "w.wld"}));
  EXPECT_EQ(runner.ReadFile(backup), world);
}

// The runner that a write asks for a Ctrl-Break, once, as a user who types
// Ctrl+C (or a stop signal that comes) while the save writes.
ProgramRunner* break_requested_by_write = nullptr;
class WritesWithABreakRequested final : public LinuxFiles {
 public:
  HostResult<std::size_t> Write(int fd, const void* from, std::size_t bytes) override {
    if (ProgramRunner* runner = std::exchange(break_requested_by_write, nullptr)) {
      runner->CtrlBreak();
    }
    return LinuxFiles::Write(fd, from, bytes);
  }
};
WritesWithABreakRequested writes_with_a_break_requested;

struct LateStopCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> keys;
  bool linked;       // the world file has a second link: it is saved in place
  bool during_save;  // asked for by the save's first write, else by a step after the keys
  bool written;
};

void PrintTo(const LateStopCase& c, std::ostream* os) {
  *os << c.name;
}

class LateStop : public ::testing::TestWithParam<LateStopCase> {};

// A Ctrl-Break or a stop signal that comes while the exit prompt's save
// writes waits for the save, then ends the program with 255 and "^C", as it
// does after the editor's S; so does one that comes after the last answer,
// with nothing saved, or after Esc at the world-name prompt.
TEST_P(LateStop, EndsWith255OnceTheFileIsWhole) {
  const LateStopCase& c = GetParam();
  ProgramRunner runner;
  const std::string world = WorldText(BlinkerAcross());
  runner.WriteFile("w.wld", world);
  if (c.linked) std::filesystem::create_hard_link(runner.PathOf("w.wld"), runner.PathOf("o.wld"));
  if (c.during_save) {
    runner.Check([&runner] {
      UseFiles(writes_with_a_break_requested);
      break_requested_by_write = &runner;
    });
  }
  for (const std::string& step : c.keys)
    runner.Keys(step);
  if (!c.during_save) runner.CtrlBreak();
  const RunResult result = runner.Run(c.arguments);
  break_requested_by_write = nullptr;
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "^C\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(runner.ReadFile("w.wld"), c.written ? WorldText(BlinkerUp(), 1) : world);
  const std::vector<std::string> names =
      c.linked ? std::vector<std::string>{"o.wld", "w.wld"} : std::vector<std::string>{"w.wld"};
  EXPECT_EQ(runner.FileNames(), names);  // no temporary file, no backup
  EXPECT_TRUE(runner.Backend().ScriptDone());
  EXPECT_FALSE(GraphicsStarted());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, LateStop,
    ::testing::Values(
        LateStopCase{"DuringTheSave", {"w.wld"}, {" ", "\x1b", "\r"}, false, true, true},
        LateStopCase{"DuringAnInPlaceSave", {"w.wld"}, {" ", "\x1b", "\r"}, true, true, true},
        LateStopCase{"AfterTheSave", {"w.wld"}, {" ", "\x1b", "\r"}, false, false, true},
        LateStopCase{"AfterNo", {"w.wld"}, {" ", "\x1b", "n\r"}, false, false, false},
        LateStopCase{"AfterEscAtTheWorldNamePrompt", {}, {" ", "w.wld\x1b"}, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct EarlyEndCase {
  const char* name;
  std::string world_file;  // contents of w.wld, given on the command line
  std::vector<std::string> keys;
  int exit_code;
  std::string console_start;  // of out + err
};

void PrintTo(const EarlyEndCase& c, std::ostream* os) {
  *os << c.name;
}

class EarlyEnd : public ::testing::TestWithParam<EarlyEndCase> {};

TEST_P(EarlyEnd, EndsWithItsCode) {
  const EarlyEndCase& c = GetParam();
  ProgramRunner runner;
  runner.WriteFile("w.wld", c.world_file);
  for (const std::string& step : c.keys) {
    if (step == "^C") {
      runner.CtrlBreak();
    } else {
      runner.Keys(step);
    }
  }
  const RunResult result = runner.Run({"w.wld"});
  EXPECT_EQ(result.exit_code, c.exit_code);
  const std::string console = result.out + result.err;
  EXPECT_EQ(console.substr(0, c.console_start.size()), c.console_start) << console;
  if (!console.empty()) {
    EXPECT_EQ(console.back(), '\n');
  }
  EXPECT_EQ(runner.ReadFile("w.wld"), c.world_file);  // nothing written
  EXPECT_FALSE(GraphicsStarted());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, EarlyEnd,
    ::testing::Values(
        EarlyEndCase{"CtrlBreakInTheRunLoop", WorldText(BlinkerAcross()), {" ", "^C"}, 255, "^C\n"},
        EarlyEndCase{"CtrlBreakAtTheHelpPage", WorldText(BlinkerAcross()), {"^C"}, 255, "^C\n"},
        EarlyEndCase{"CtrlBreakAtTheExitPrompt",
                     WorldText(BlinkerAcross()),
                     {" ", "\x1b", "^C"},
                     255,
                     "^C\n"},
        EarlyEndCase{"TooBigForTheScreen", WorldText(MapRows(640, 1, {})), {" ", " "}, 2, ""},
        EarlyEndCase{"TooBigForMemory", WorldText(MapRows(300, 300, {})), {" ", " "}, 1, ""},
        EarlyEndCase{"MalformedNumber", "12x\r\n10\r\n", {" "}, 106, "Runtime error 106"}),
    [](const auto& info) { return std::string(info.param.name); });

// A first word of exactly --version prints the version and ends before the
// graphics start (here they would fail, with code 1); any other first word is
// a world file's name.
TEST(Program, VersionOptionAsTheFirstWordOnly) {
  const std::string version_line = std::string("quorvin ") + QUORVIN_VERSION + "\n";
  const std::string no_graphics = "BGI Error: Graphics not initialized (use InitGraph)\n";
  const std::vector<ArgumentCase> cases = {
      {{"--version"}, version_line},        {{" --version", "w.wld"}, version_line},
      {{"--version\tw.wld"}, version_line}, {{"--versions"}, no_graphics},
      {{"--Version"}, no_graphics},         {{"w.wld", "--version"}, no_graphics},
  };
  for (const ArgumentCase& c : cases) {
    ProgramRunner runner;
    runner.SetGraphicsFails(true);
    const RunResult result = runner.Run(c.arguments);
    EXPECT_EQ(result.out + result.err, c.expected) << "case: " << c.arguments[0];
    EXPECT_EQ(result.exit_code, c.expected == version_line ? 0 : 1) << "case: " << c.arguments[0];
  }
}

// A first word of exactly --help prints a short usage on standard output
// and ends with 0 before the graphics start (here they would fail, with code
// 1): the world file argument, the options, the keys, where the manual is.
TEST(Program, HelpOptionAsTheFirstWordOnly) {
  const std::string no_graphics = "BGI Error: Graphics not initialized (use InitGraph)\n";
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{"--help"}, true},           {{" --help", "w.wld"}, true}, {{"--help\tw.wld"}, true},
      {{"--helps"}, false},         {{"--Help"}, false},          {{"-h"}, false},
      {{"w.wld", "--help"}, false},
  };
  for (const auto& [arguments, helps] : cases) {
    SCOPED_TRACE(arguments[0]);
    ProgramRunner runner;
    runner.SetGraphicsFails(true);
    const RunResult result = runner.Run(arguments);
    if (!helps) {
      EXPECT_EQ(result.out + result.err, no_graphics);
      EXPECT_EQ(result.exit_code, 1);
      continue;
    }
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    const std::string& usage = result.out;
    EXPECT_TRUE(usage.starts_with("Usage: quorvin [WORLD]\n")) << usage;
    EXPECT_TRUE(usage.ends_with("\nThe manual: man quorvin\n")) << usage;
    for (const char* part : {"--worlds", "--version", "H help", "E the cell editor", "Esc stop",
                             "Ctrl+C", "~/.local/share}/quorvin/worlds"}) {
      EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);)
      EXPECT_LE(line.size(), 79u) << line;
  }
}

TEST(Program, GraphicsThatCannotStartEndWithCode1) {
  ProgramRunner runner;
  runner.SetGraphicsFails(true);
  const RunResult result = runner.Run();
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out + result.err, "BGI Error: Graphics not initialized (use InitGraph)\n");
}

// A failure while writing at the exit prompt ends the program with the file
// error's code; the world is not released first.
TEST(Program, FailedWriteAtTheExitPromptEndsWithItsCode) {
  ProgramRunner runner;
  std::filesystem::create_directory(runner.PathOf("sub"));
  runner.WriteFile("sub/w.wld", WorldText(BlinkerAcross()));
  runner.Key(' ')
      .Check([&runner] { std::filesystem::remove_all(runner.PathOf("sub")); })
      .Key(KeyEsc)
      .Keys("\r");
  const RunResult result = runner.Run({"sub/w.wld"});
  EXPECT_EQ(result.exit_code, 3);  // path not found
  EXPECT_EQ(result.err.substr(0, 17), "Runtime error 003");
  EXPECT_EQ(WorldWidth, 80);  // FreeWorld did not run
  EXPECT_FALSE(GraphicsStarted());
  EXPECT_FALSE(runner.HasFile("sub"));
}

}  // namespace
}  // namespace quorvin
