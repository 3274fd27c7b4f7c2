// The help page: its text row by row with the colour of every row, and the key
// byte that dismisses it.
#include "driver/help_page.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "display/screen_text.h"
#include "driver_helpers.h"
#include "platform/keyboard.h"
#include "support/scripted_platform.h"
#include "world/world.h"

namespace quorvin {
namespace {

struct HelpRow {
  const char* text;
  std::uint8_t colour;  // of the text; 0 for an empty row
};

// Rows 1-42 of the page, top down.
constexpr std::array<HelpRow, 42> ExpectedPage = {{
    {"Quorvin!  An implementation of Conways Game of Life, by the Quorvin Developers.", Yellow},
    {"", 0},
    {"", 0},
    {"During the 'game', these keys have the following functions:", LightCyan},
    {"", 0},
    {"H     : Help! (generates this help screen)", LightCyan},
    {"Esc   : Exit the 'game'", LightCyan},
    {"E     : Edit the world", LightCyan},
    {"+, -  : Change the delay per cycle (from 0 to 32768 milliseconds)", LightCyan},
    {"Space : Change display mode (block, cross, only status)", LightCyan},
    {"", 0},
    {"", 0},
    {"The name of the datafile can be given at the command-line; otherwise, the", LightCyan},
    {"program will ask for it, or will let you create a new one.", LightCyan},
    {"The datafile has the following build-up:", LightCyan},
    {"", 0},
    {"x     : World Size X", LightCyan},
    {"y     : World Size Y     (x * y <= 65535)", LightCyan},
    {"g     : Generation", LightCyan},
    {"s     : Step delay       (s < 65535)", LightCyan},
    {"d     : Drawing mode     (d = Block, Cross or Status)", LightCyan},
    {"'The world itself:'      (text line)", LightCyan},
    {"description of world", LightCyan},
    {"", 0},
    {"The description of the world is just a map of the world; all 'dead' cells are", LightCyan},
    {"represented by spaces, all 'live' cells can be represented by all other char-", LightCyan},
    {"acters; the game itself uses the character '*' for output. The age of the cell", LightCyan},
    {"is not represented in the file however; the age of all cells will be '1' when", LightCyan},
    {"they are loaded from file. To make a new world, or fine-tune one, you can also", LightCyan},
    {"use this program. To change one's size, you have to modify the datafile (which", LightCyan},
    {"is much easier for you than adapting the editor is for me...).", LightCyan},
    {"", 0},
    {"Any suggestions or remarks? Contact me at:", LightCyan},
    {"E-mail : quorvin@example.org", LightCyan},
    {"WWW    : https://www.example.org/quorvin/", LightCyan},
    {"Mail   : Quorvin Developers", LightCyan},
    {"         1 Example Street", LightCyan},
    {"         12345 Exampletown", LightCyan},
    {"         Exampleland", LightCyan},
    {"", 0},
    {"", 0},
    {"Press any key to go to game...", Yellow},
}};

// The page as ShowHelp draws it, and where it leaves the graphics state.
class ShowHelpTest : public ScriptedPlatformTest {
 protected:
  void SetUp() override {
    ScriptedPlatformTest::SetUp();
    InitScreen();
  }
  void TearDown() override {
    ResetScreenTextState();
    ScriptedPlatformTest::TearDown();
  }
};

TEST_F(ShowHelpTest, DrawsEveryRowInItsColour) {
  // Something on the screen before: the page clears it.
  SetFillStyle(SolidFill, Red);
  Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
  backend.Key('x');
  ShowHelp();
  for (std::size_t i = 0; i < ExpectedPage.size(); ++i) {
    const int row = static_cast<int>(i);
    EXPECT_EQ(ReadRow(row), ExpectedPage[i].text) << "row " << i + 1;
    const std::string text = ExpectedPage[i].text;
    const std::size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos) {
      EXPECT_EQ(TextColourAt(static_cast<int>(first) * 8, row * 8), ExpectedPage[i].colour)
          << "row " << i + 1;
    }
  }
  for (int row = static_cast<int>(ExpectedPage.size()); row < ScreenTextRows; ++row) {
    EXPECT_EQ(ReadRow(row), "") << "row " << row + 1;
  }
  EXPECT_EQ(GetColor(), Yellow);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 42 * 8);
}

TEST_F(ShowHelpTest, KeyTablesLineUp) {
  backend.Key('x');
  ShowHelp();
  // Counting columns from 1: the colons in column 7, the remarks in 26.
  for (int row : {6, 7, 8, 9, 10, 17, 18, 19, 20, 21}) {
    EXPECT_EQ(ReadRow(row - 1).find(':'), 6u) << "row " << row;
  }
  for (int row : {18, 20, 21, 22}) {
    EXPECT_EQ(ReadRow(row - 1).find('('), 25u) << "row " << row;
  }
}

TEST_F(ShowHelpTest, TakesExactlyOneByteOfAnExtendedKey) {
  backend.Extended(ScanUp).Keys("ab");
  ShowHelp();
  ASSERT_EQ(KeysWaiting(), 1u);  // the scan code stays for whoever reads next
  EXPECT_EQ(ReadKey(), ScanUp);
}

TEST_F(ShowHelpTest, WaitsForAKeyWithoutTakingMore) {
  backend.Idle(5).Keys("xy");
  ShowHelp();
  EXPECT_EQ(ReadRow(0), ExpectedPage[0].text);
  ASSERT_EQ(KeysWaiting(), 1u);
  EXPECT_EQ(ReadKey(), 'y');
  EXPECT_GE(backend.PollCount(), 6);
}

// At start-up the page comes first, even before a world named on the command line.
TEST(HelpAtStartUp, ShownBeforeTheCommandLineWorldIsRead) {
  ProgramRunner runner;
  runner.WriteFile("w.wld", WorldText(MapRows(10, 10, {{2, 2}, {3, 2}, {2, 3}, {3, 3}})));
  runner
      .Check([] {
        EXPECT_EQ(ReadRow(0), ExpectedPage[0].text);
        EXPECT_EQ(ReadRow(41), ExpectedPage[41].text);
        EXPECT_EQ(WorldWidth, 0);  // not read yet
      })
      .Key(' ')
      .Key(KeyEsc)
      .Keys("n\r");
  EXPECT_EQ(runner.Run({"w.wld"}).exit_code, 0);
}

TEST(HelpAtStartUp, ItsColourStaysForTheWorldNamePrompt) {
  ProgramRunner runner;
  runner.Key(' ')
      .Check([] {
        EXPECT_EQ(ReadRow(0),
                  "Give name of world to use; just 'enter' to make a new one, 'escape' to "
                  "exit.");
        EXPECT_EQ(TextColourAt(0, 0), Yellow);
      })
      .Key(KeyEsc);
  EXPECT_EQ(runner.Run().exit_code, 0);
}

// An extended key that dismisses the page leaves its scan code waiting: the
// world-name prompt takes the Right arrow's 77 as the letter M.
TEST(HelpAtStartUp, RightArrowTypesMAtTheWorldNamePrompt) {
  ProgramRunner runner;
  runner.Extended(ScanRight).Check([] { EXPECT_EQ(ReadRow(1), "M"); }).Key(KeyEsc);
  EXPECT_EQ(runner.Run().exit_code, 0);
}

}  // namespace
}  // namespace quorvin
