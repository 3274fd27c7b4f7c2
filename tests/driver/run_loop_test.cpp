// The run loop, driven through the whole program: its commands, the
// extended keys that arrive over two cycles, the delay limits and the styles.
#include "driver/run_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/cells.h"
#include "driver_helpers.h"
#include "platform/keyboard.h"
#include "world/world.h"

namespace quorvin {
namespace {

constexpr const char* HelpTitle =
    "Quorvin!  An implementation of Conways Game of Life, by the Quorvin Developers.";

// A 2 x 2 block, a still life, in an 80 x 60 world (cells of 7 pixels).
std::vector<std::string> BlockWorld() {
  return MapRows(80, 60, {{5, 5}, {6, 5}, {5, 6}, {6, 6}});
}

// What the program shows when it next asks for a key after a command.
enum class Screen { World, Help, Editor, ExitPrompt };

struct CommandCase {
  const char* name;
  std::vector<std::uint8_t> bytes;  // one key press
  Screen screen;                    // shown at the next key request
  std::int32_t generation;          // Generation then (the world starts at 0)
  DrawStyle style;
  std::uint16_t delay;  // the world starts with 4
};

// A command read in cycle n leaves Generation at n; the scan code of an
// extended key is read one cycle after its 0.
const std::vector<CommandCase> Commands = {
    {"H", {'H'}, Screen::Help, 1, DrawStyle::Block, 4},
    {"h", {'h'}, Screen::Help, 1, DrawStyle::Block, 4},
    {"UpArrow", {0, 72}, Screen::Help, 2, DrawStyle::Block, 4},
    {"AltF1", {0, 104}, Screen::Help, 2, DrawStyle::Block, 4},
    {"E", {'E'}, Screen::Editor, 1, DrawStyle::Block, 4},
    {"e", {'e'}, Screen::Editor, 1, DrawStyle::Block, 4},
    {"CtrlF8", {0, 101}, Screen::Editor, 2, DrawStyle::Block, 4},
    {"Space", {' '}, Screen::World, 2, DrawStyle::Cross, 4},
    {"AltD", {0, 32}, Screen::World, 3, DrawStyle::Cross, 4},
    {"Plus", {'+'}, Screen::World, 2, DrawStyle::Block, 8},
    {"Equals", {'='}, Screen::World, 2, DrawStyle::Block, 8},
    {"F3", {0, 61}, Screen::World, 3, DrawStyle::Block, 8},
    {"Minus", {'-'}, Screen::World, 2, DrawStyle::Block, 2},
    {"AltX", {0, 45}, Screen::World, 3, DrawStyle::Block, 2},
    {"OtherLetter", {'x'}, Screen::World, 2, DrawStyle::Block, 4},
    {"F1", {0, 59}, Screen::World, 3, DrawStyle::Block, 4},
    {"Esc", {27}, Screen::ExitPrompt, 1, DrawStyle::Block, 4},
    {"ExtendedEsc", {0, 27}, Screen::ExitPrompt, 2, DrawStyle::Block, 4},
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

class RunLoopCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(RunLoopCommand, ActsInItsCycle) {
  const CommandCase& c = GetParam();
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlockWorld(), 0, 4));
  runner.Key(' ');  // dismisses the help page
  runner.Keys(std::string(c.bytes.begin(), c.bytes.end()));
  runner.Check([&c] {
    EXPECT_EQ(Generation, c.generation);
    EXPECT_EQ(CurrentStyle, c.style);
    EXPECT_EQ(StepDelay, c.delay);
    EXPECT_EQ(LastKey, c.bytes.back());
    switch (c.screen) {
      case Screen::World:
        EXPECT_EQ(StatusRow(), ExpectedStatus(std::to_string(c.generation - 1), c.delay, "w.wld"));
        break;
      case Screen::Help:
        EXPECT_EQ(ReadRow(0), HelpTitle);
        break;
      case Screen::Editor:
        EXPECT_EQ(StatusRow(), EditorHelp);
        break;
      case Screen::ExitPrompt:
        EXPECT_EQ(StatusRow().substr(0, 34), std::string(ExitQuestion) + "Y");
        break;
    }
  });
  switch (c.screen) {
    case Screen::Help:
      runner.Key(' ');
      break;
    case Screen::Editor:
      runner.Key(KeyEsc);
      break;
    default:
      break;
  }
  if (c.screen != Screen::ExitPrompt) runner.Key(KeyEsc);
  runner.Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, RunLoopCommand, ::testing::ValuesIn(Commands),
                         [](const auto& info) { return std::string(info.param.name); });

// After a command that cleared the screen, every live cell is drawn afresh:
// the help page and the editor leave the world redrawn in blue.
TEST(RunLoop, RedrawsTheWorldAfterHelpAndEditor) {
  for (const char* key : {"H", "E"}) {
    ProgramRunner runner;
    runner.WriteFile("w.wld", WorldText(BlockWorld()));
    runner.Key(' ').Idle(5).Keys(key).Key(key[0] == 'H' ? ' ' : KeyEsc);
    // The editor starts the generations again at 0.
    const char* shown = key[0] == 'H' ? "6" : "0";
    runner.Check([shown] {
      EXPECT_EQ(CellCornerColour(5, 5), Blue);
      EXPECT_EQ(ReadRow(0), "");  // the page or the editor is gone
      EXPECT_EQ(StatusRow(), ExpectedStatus(shown, 0, "w.wld"));
    });
    runner.Key(KeyEsc).Keys("n\r");
    EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0) << key;
  }
}

// The help page dismissed by an extended key leaves its scan code for the
// loop: after the Up arrow the page opens again in the next cycle.
TEST(RunLoop, HelpReopenedByTheScanCodeThatDismissedIt) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlockWorld()));
  runner.Key(' ')
      .Key('H')
      .Check([] { EXPECT_EQ(Generation, 1); })
      .Extended(ScanUp)
      .Check([] {
        EXPECT_EQ(ReadRow(0), HelpTitle);
        EXPECT_EQ(Generation, 2);
        EXPECT_EQ(LastKey, ScanUp);
      })
      .Key(' ')
      .Key(KeyEsc)
      .Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
}

// The same at start-up: the Up arrow that dismisses the first page opens the
// page again in the run loop's first cycle.
TEST(RunLoop, UpArrowAtStartUpOpensHelpInTheFirstCycle) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlockWorld()));
  runner.Extended(ScanUp)
      .Check([] {
        EXPECT_EQ(ReadRow(0), HelpTitle);
        EXPECT_EQ(Generation, 1);
      })
      .Key(' ')
      .Key(KeyEsc)
      .Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
}

// Keys typed together are taken one per cycle, each cycle computing a generation.
TEST(RunLoop, ABurstOfKeysIsTakenOnePerCycle) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlockWorld(), 0, 4));
  runner.Key(' ').Keys("++-x\x1b").Check([] {
    EXPECT_EQ(Generation, 5);
    EXPECT_EQ(StepDelay, 8);
  });
  runner.Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
}

struct DelayCase {
  std::uint16_t before;
  char key;
  std::uint16_t after;
  bool status_redrawn;
};

void PrintTo(const DelayCase& c, std::ostream* os) {
  *os << c.before << " " << c.key << " gives " << c.after;
}

class DelayLimits : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayLimits, DoublesAndHalves) {
  const DelayCase& c = GetParam();
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlockWorld(), 0, c.before));
  runner.Key(' ')
      .Check(ScribbleOverStatusLine)
      .Key(static_cast<std::uint8_t>(c.key))
      .Check([&c] {
        EXPECT_EQ(StepDelay, c.after);
        const std::string status = StatusRow();
        if (c.status_redrawn) {
          EXPECT_EQ(status, ExpectedStatus("1", c.after, "w.wld"));
        } else {
          EXPECT_EQ(status.substr(24, 4), "????");  // still the scribble
        }
      })
      .Key(KeyEsc)
      .Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DelayLimits,
    ::testing::Values(DelayCase{0, '+', 1, true}, DelayCase{1, '+', 2, true},
                      DelayCase{16384, '+', 32768, true}, DelayCase{32766, '+', 65532, true},
                      DelayCase{32767, '+', 32767, false}, DelayCase{32768, '+', 32768, false},
                      DelayCase{65535, '=', 65535, false}, DelayCase{65535, '-', 32767, true},
                      DelayCase{1500, '-', 750, true}, DelayCase{1, '-', 0, true},
                      DelayCase{0, '-', 0, true}),
    [](const auto& info) {
      return std::string(info.param.key == '-'   ? "Minus"
                         : info.param.key == '+' ? "Plus"
                                                 : "Equals") +
             "From" + std::to_string(info.param.before);
    });

TEST(RunLoop, PlusFromZeroStopsAt32768) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlockWorld()));
  runner.Key(' ');
  std::uint16_t expected = 0;
  for (int press = 0; press < 18; ++press) {
    expected = expected == 0      ? 1
               : expected < 32768 ? static_cast<std::uint16_t>(expected * 2)
                                  : expected;
    runner.Key('+').Check([expected, press] { EXPECT_EQ(StepDelay, expected) << press; });
  }
  runner.Key(KeyEsc).Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
  EXPECT_EQ(StepDelay, 32768);
}

// The delay is waited at the start of every cycle, before anything is drawn.
TEST(RunLoop, WaitsTheDelayInEveryCycle) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlockWorld(), 0, 250));
  runner.Key(' ').Idle(3).Check([&runner] {
    EXPECT_EQ(runner.Backend().ElapsedMs(), 4u * 250u);  // four cycles so far
  });
  runner.Key(KeyEsc).Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
}

// Keys typed ahead are taken one per cycle, but a Ctrl-Break typed after
// them does not wait its turn: it ends the program in the very next delay.
TEST(RunLoop, CtrlBreakGoesAheadOfTheKeysTypedBeforeIt) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlockWorld(), 0, 4000));
  runner.Key(' ').Keys("--++").CtrlBreak();
  const RunResult result = runner.Run({"w.wld"});
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "^C\n");
  // The cycle that took the first '-' waited its 4000 ms; the next delay ends at once.
  EXPECT_EQ(runner.Backend().ElapsedMs(), 4000u);
  EXPECT_EQ(StepDelay, 2000);
  EXPECT_EQ(runner.ReadFile("w.wld"), WorldText(BlockWorld(), 0, 4000));
}

// Space three times: Cross, Status, Block again, with the screen cleared and
// every live cell drawn afresh (blue) each time.
TEST(RunLoop, SpaceCyclesThroughTheStyles) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlockWorld()));
  runner.Key(' ')
      .Idle(3)
      .Check([] {
        EXPECT_EQ(CurrentStyle, DrawStyle::Block);
        EXPECT_EQ(CellCornerColour(5, 5), AgeColours[3]);  // drawn in four passes
        EXPECT_EQ(CellTopEdgeColour(5, 5), AgeColours[3]);
      })
      .Key(' ')
      .Check([] {
        EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
        EXPECT_EQ(CellCornerColour(6, 6), Blue);
        EXPECT_EQ(CellTopEdgeColour(6, 6), Black);
      })
      .Key(' ')
      .Check([] {
        EXPECT_EQ(CurrentStyle, DrawStyle::Status);
        EXPECT_TRUE(WorldAreaBlank());
        EXPECT_EQ(StatusRow(), ExpectedStatus("5", 0, "w.wld"));
      })
      .Key(' ')
      .Check([] {
        EXPECT_EQ(CurrentStyle, DrawStyle::Block);
        EXPECT_EQ(CellCornerColour(5, 6), Blue);
        EXPECT_EQ(CellTopEdgeColour(5, 6), Blue);
      })
      .Key(KeyEsc)
      .Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
}

// Until the first cycle ends the screen shows only the status line; the first
// pass then draws the world as it was read.
TEST(RunLoop, StartsWithAClearScreenAndTheStatusLine) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(BlockWorld(), 41, 20, "Cross"));
  runner.Key(' ')
      .Check([] {
        EXPECT_EQ(Generation, 42);
        EXPECT_EQ(StatusRow(), ExpectedStatus("41", 20, "w.wld"));
        EXPECT_EQ(CellCornerColour(5, 5), Blue);
        EXPECT_EQ(CellTopEdgeColour(5, 5), Black);  // a cross
        EXPECT_EQ(ReadRow(0), "");                  // the help page is gone
      })
      .Key(KeyEsc)
      .Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
}

}  // namespace
}  // namespace quorvin
