// The new-world dialog: reading numbers from answers, the size loop and its
// refusals, the delay and style questions, the file-name loop with the
// overwrite question and the probe, and the row layout on the screen.
#include "setup/new_world_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/script/scripted_backend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "setup/setup_fixture.h"
#include "support/screen_reader.h"

namespace quorvin {
namespace {

const std::string ZeroSizeMessage = "A world needs at least one cell in each direction. Try again.";
const std::string DelayQuestion =
    "Give the step delay (amount of milliseconds to wait between cycles; 0-65535)";
const std::string NameQuestion = "How should the file be called? > ";
// The same row with no name after it, as read back without its trailing blank.
const std::string EmptyNameRow = "How should the file be called? >";
const std::string OverwriteQuestion = "File already exists. Overwrite (Y/N)? > ";

struct NumberCase {
  const char* answer;
  std::uint16_t value;
};

TEST(AnswerNumberTest, ReadsAnswersAsTheDialogDoes) {
  const std::vector<NumberCase> cases = {
      // The step-delay answers of the dialog.
      {"-1", 65535},
      {"65536", 0},
      {"abc", 0},
      {"", 0},
      {"5 ", 0},
      {"$10", 16},
      {"  7", 7},
      // Blanks, signs and the hexadecimal mark.
      {"   ", 0},
      {" +5", 5},
      {"+12", 12},
      {"+ 5", 0},
      {"--5", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"-$", 0},
      {"$-5", 0},
      {"\t7", 0},
      {"7\t", 0},
      {"12a", 0},
      {"1e3", 0},
      {"0x10", 0},
      {"00012", 12},
      {"$ff", 255},
      {"$FFFF", 65535},
      {"-$1", 65535},
      {"-$FFFF", 1},
      // The low 16 bits of a signed 32-bit value, and nothing beyond 32 bits.
      {"65537", 1},
      {"2147483647", 65535},
      {"2147483649", 0},
      {"-2147483647", 1},
      {"-2147483649", 0},
      {"4294967297", 0},
      {"$FFFFFFFF", 65535},
      {"$80000001", 1},
      {"$0000000001", 1},
      {"$100000001", 0},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(AnswerNumber(c.answer), c.value) << '"' << c.answer << '"';
  }
}

class NewWorldDialogTest : public SetupTest {
 protected:
  // Enter on the defaults of both dimensions, the delay and the style.
  void DefaultsUpToTheName() { backend.Keys("\r\r\r\r"); }

  // The dialog to its end; the Esc in the script closes the editor.
  void RunDialog() {
    ASSERT_NO_THROW(NewWorldDialog());
    EXPECT_TRUE(backend.ScriptDone());
  }

  // The dialog until the script runs dry at a question, so that the screen
  // still shows the dialog's rows.
  void RunDialogUntilTheScriptEnds() { EXPECT_THROW(NewWorldDialog(), ScriptExhausted); }
};

TEST_F(NewWorldDialogTest, AnswersMakeTheWorldAndTheEditorDrawsIt) {
  // Typing 2 at the width inserts it before the default 1: the width is 21.
  backend.Keys("2\r");
  Replace("3");
  Replace("-1");
  Replace("c");
  Replace("new.wld");
  backend.Keys(" s").Key(KeyEsc);  // in the editor: a cell, then write the file
  StepDelay = 5;
  Generation = 40;

  RunDialog();

  EXPECT_EQ(WorldWidth, 21);
  EXPECT_EQ(WorldHeight, 3);
  EXPECT_EQ(CellW, 30);  // 639 div 21, below 471 div 3
  EXPECT_EQ(CellH, 30);
  EXPECT_EQ(StepDelay, 65535);
  EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
  EXPECT_EQ(WorldFileName, "new.wld");
  EXPECT_EQ(Generation, 0);
  EXPECT_EQ(ReadWholeFile("new.wld"),
            "21\t: World size X\r\n"
            "3\t: World size Y\r\n"
            "0\t: Generation\r\n"
            "65535\t: Step delay\r\n"
            "Cross\t: Drawing mode\r\n"
            "The world itself:\r\n"
            "*                    \r\n"
            "                     \r\n"
            "                     \r\n");
}

TEST_F(NewWorldDialogTest, EscEndsAnAnswerLikeEnter) {
  backend.Keys("\r\r");
  Replace("$10", KeyEsc);
  Replace("s", KeyEsc);
  Replace("w.wld", KeyEsc);
  backend.Key(KeyEsc);
  RunDialog();
  EXPECT_EQ(StepDelay, 16);
  EXPECT_EQ(CurrentStyle, DrawStyle::Status);
  EXPECT_EQ(WorldFileName, "w.wld");
}

TEST_F(NewWorldDialogTest, RowLayoutAfterTheSizeIsAccepted) {
  DefaultsUpToTheName();
  backend.Keys("w.wld");  // no Enter: the script ends at the name question

  RunDialogUntilTheScriptEnds();

  const std::vector<std::string> rows = {
      DelayQuestion,
      "> 0",
      "Give the initial drawing style;",
      "S : Status only;",
      "B : solid Blocks;",
      "C : Crosses.",
      "> B",
      NameQuestion + "w.wld",
  };
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    EXPECT_EQ(ReadRow(row), rows[static_cast<std::size_t>(row)]) << "row " << row;
  }
  EXPECT_EQ(TextColourAt(0, 0), Yellow);
  EXPECT_EQ(TextColourAt(0, 7 * 8), Yellow);
  EXPECT_EQ(WorldWidth, 1);
  EXPECT_EQ(WorldHeight, 1);
  EXPECT_NE(Cells, nullptr);
}

TEST_F(NewWorldDialogTest, SizesThatCannotBeUsedAreAskedForAgain) {
  SetColor(LightCyan);  // the size questions keep the colour they find
  Replace("640");       // 639 div 640 is 0: too wide for the screen
  Replace("1");
  Replace("600");  // fits the screen in cells of 1 pixel, but 66000 cells
  Replace("110");
  Replace("0");
  backend.Keys("\r");
  backend.Keys("\r");
  Replace("");       // an empty answer reads as 0
  Replace("65536");  // so do values whose low 16 bits are 0
  Replace("abc");
  Replace("80");  // the script ends at the height of this attempt

  RunDialogUntilTheScriptEnds();

  const std::vector<std::string> rows = {
      "Enter the desired world's dimensions;",
      "X: 640;   Y: 1",
      "World size too big to display! Try again.",
      "Enter the desired world's dimensions;",
      "X: 600;   Y: 110",
      "Too big a world defined to fit in memory. Try again.",
      "Enter the desired world's dimensions;",
      "X: 0;   Y: 1",
      ZeroSizeMessage,
      "Enter the desired world's dimensions;",
      "X: 1;   Y:",
      ZeroSizeMessage,
      "Enter the desired world's dimensions;",
      "X: 65536;   Y: abc",
      ZeroSizeMessage,
      "Enter the desired world's dimensions;",
      "X: 80;   Y: 1",
  };
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    EXPECT_EQ(ReadRow(row), rows[static_cast<std::size_t>(row)]) << "row " << row;
  }
  EXPECT_EQ(TextColourAt(0, 0), LightCyan);
  EXPECT_EQ(TextColourAt(0, 8 * 8), LightCyan);
  // No grids are held after the refused attempts.
  EXPECT_EQ(Cells, nullptr);
}

TEST_F(NewWorldDialogTest, TheLargestSizesThatFitAreTaken) {
  struct SizeCase {
    const char* w;
    const char* h;
    std::uint16_t cell;
  };
  for (const SizeCase& c : {SizeCase{"639", "1", 1}, SizeCase{"1", "471", 1},
                            SizeCase{"80", "60", 7}, SizeCase{"100", "100", 4}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    ResetWorldState();
    Replace(c.w);
    Replace(c.h);
    backend.Keys("\r\r");
    Replace("w.wld");
    backend.Key(KeyEsc);
    RunDialog();
    EXPECT_EQ(CellW, c.cell);
    EXPECT_EQ(GridSize, WorldWidth * WorldHeight);
  }
}

struct StyleCase {
  const char* answer;
  DrawStyle style;
};

void PrintTo(const StyleCase& c, std::ostream* out) {
  *out << '"' << c.answer << '"';
}

class DialogStyleTest : public NewWorldDialogTest, public testing::WithParamInterface<StyleCase> {};

TEST_P(DialogStyleTest, TheFirstLetterChoosesTheStyle) {
  backend.Keys("\r\r\r");
  Replace(GetParam().answer);
  Replace("w.wld");
  backend.Key(KeyEsc);
  CurrentStyle = DrawStyle::Cross;
  RunDialog();
  EXPECT_EQ(CurrentStyle, GetParam().style);
}

// Each case named after its answer: "s", "Status", "empty", "_c" for " c".
std::string StyleCaseName(const testing::TestParamInfo<StyleCase>& info) {
  std::string name = info.param.answer;
  if (name.empty()) return "empty";
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DialogStyleTest,
    testing::Values(StyleCase{"s", DrawStyle::Status}, StyleCase{"Status", DrawStyle::Status},
                    StyleCase{"sx", DrawStyle::Status}, StyleCase{"c", DrawStyle::Cross},
                    StyleCase{"Cross", DrawStyle::Cross}, StyleCase{"x", DrawStyle::Block},
                    StyleCase{"B", DrawStyle::Block}, StyleCase{"", DrawStyle::Block},
                    StyleCase{" c", DrawStyle::Block}),
    StyleCaseName);

TEST_F(NewWorldDialogTest, TypedStyleLetterGoesBeforeTheDefault) {
  backend.Keys("\r\r\rc\r");  // "cB"
  Replace("w.wld");
  backend.Key(KeyEsc);
  RunDialog();
  EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
}

TEST_F(NewWorldDialogTest, OverwriteIsAskedOnOneRowUntilYOrN) {
  WriteWholeFile("old.wld", "keep me");
  DefaultsUpToTheName();
  Replace("old.wld");
  Replace("x");
  Replace("");  // empty: neither Y nor N

  RunDialogUntilTheScriptEnds();

  EXPECT_EQ(ReadRow(7), NameQuestion + "old.wld");
  // Each answer field starts where the previous answer's text ended; the
  // empty answer was last drawn as one blank.
  EXPECT_EQ(ReadRow(8), OverwriteQuestion + "x N");
  EXPECT_EQ(ReadWholeFile("old.wld"), "keep me");
}

TEST_F(NewWorldDialogTest, NoToOverwriteAsksForANameAgainAndLeavesTheFile) {
  WriteWholeFile("old.wld", "keep me");
  DefaultsUpToTheName();
  Replace("old.wld");
  backend.Keys("\r");  // the default N
  backend.Keys("new.wld");

  RunDialogUntilTheScriptEnds();

  EXPECT_EQ(ReadRow(7), NameQuestion + "old.wld");
  EXPECT_EQ(ReadRow(8), OverwriteQuestion + "N");
  EXPECT_EQ(ReadRow(9), NameQuestion + "new.wld");
  EXPECT_EQ(ReadWholeFile("old.wld"), "keep me");
}

// Yes to the overwrite question changes nothing yet: the file is replaced
// only when the world is saved. A link keeps its target, a hard link still
// shares its file.
TEST_F(NewWorldDialogTest, YesToOverwriteLeavesTheFileUntilTheWorldIsSaved) {
  namespace fs = std::filesystem;
  WriteWholeFile("old.wld", "keep me");
  fs::create_hard_link("old.wld", "hard.wld");
  fs::create_symlink("old.wld", "link.wld");
  for (const char* name : {"old.wld", "hard.wld", "link.wld"}) {
    for (const char* yes : {"y", "Y", "yes"}) {
      SCOPED_TRACE(testing::Message() << name << ", " << yes);
      ResetWorldState();
      DefaultsUpToTheName();
      Replace(name);
      Replace(yes);
      backend.Key(KeyEsc);
      RunDialog();
      EXPECT_EQ(WorldFileName, name);
      EXPECT_EQ(ReadWholeFile("old.wld"), "keep me");
      EXPECT_EQ(fs::hard_link_count("old.wld"), 2u);
      EXPECT_TRUE(fs::is_symlink("link.wld"));
    }
  }
}

// A pipe or a device is not a world file: the name is refused, and nothing
// of that name is erased.
TEST_F(NewWorldDialogTest, NamesThatAreNotOrdinaryFilesAreRefused) {
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  DefaultsUpToTheName();
  Replace("pipe");
  Replace("/dev/null");
  RunDialogUntilTheScriptEnds();
  const std::vector<std::string> rows = {
      NameQuestion + "pipe",      "Filename 'pipe' couldn't be used. Try again.",      "",
      NameQuestion + "/dev/null", "Filename '/dev/null' couldn't be used. Try again.",
  };
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    EXPECT_EQ(ReadRow(7 + i), rows[static_cast<std::size_t>(i)]) << "row " << 7 + i;
  }
  EXPECT_TRUE(std::filesystem::is_fifo("pipe"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(NewWorldDialogTest, RefusedNamesLeaveABlankRowBeforeTheQuestion) {
  DefaultsUpToTheName();
  backend.Keys("\r");  // the empty name
  Replace("no such dir/w.wld");
  Replace("a*b.wld");  // a wildcard name is never usable

  RunDialogUntilTheScriptEnds();

  const std::vector<std::string> rows = {
      EmptyNameRow,
      "Filename '' couldn't be used. Try again.",
      "",
      NameQuestion + "no such dir/w.wld",
      "Filename 'no such dir/w.wld' couldn't be used. Try again.",
      "",
      NameQuestion + "a*b.wld",
      "Filename 'a*b.wld' couldn't be used. Try again.",
      "",
      EmptyNameRow,
  };
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    EXPECT_EQ(ReadRow(7 + i), rows[static_cast<std::size_t>(i)]) << "row " << 7 + i;
  }
}

TEST_F(NewWorldDialogTest, TheAcceptedNameLeavesNoFileBehind) {
  DefaultsUpToTheName();
  backend.Keys("\r");  // refused first
  Replace("fresh.wld");
  backend.Key(KeyEsc);
  RunDialog();
  EXPECT_EQ(WorldFileName, "fresh.wld");
  EXPECT_FALSE(std::filesystem::exists("fresh.wld"));
  EXPECT_TRUE(std::filesystem::is_empty(work_dir_));
}

}  // namespace
}  // namespace quorvin
