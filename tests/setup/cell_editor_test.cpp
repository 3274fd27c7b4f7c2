// The cell editor: its keys, the blinking cursor, R, C and S, and what it
// leaves behind for the run loop.
#include "setup/cell_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "setup/setup_fixture.h"
#include "support/screen_reader.h"

namespace quorvin {
namespace {

constexpr std::uint8_t Esc = 27;

class CellEditorTest : public SetupTest {
 protected:
  // An empty world that fits the screen, with a file name for S.
  void MakeWorld(std::uint16_t w, std::uint16_t h) {
    ASSERT_TRUE(AllocWorld(w, h));
    ASSERT_FALSE(FitCells(w, h));
    WorldFileName = "edited.wld";
  }

  // Runs the editor over the script, which must end it; a script that does
  // not would make the editor poll a dry script and throw.
  void Edit() {
    ASSERT_NO_THROW(EditWorld());
    EXPECT_TRUE(backend.ScriptDone());
  }
};

using Cell = std::pair<int, int>;

std::set<Cell> LiveCells() {
  std::set<Cell> live;
  for (std::uint16_t y = 1; y <= WorldHeight; ++y) {
    for (std::uint16_t x = 1; x <= WorldWidth; ++x) {
      if (CellAlive(x, y)) live.insert({x, y});
    }
  }
  return live;
}

TEST_F(CellEditorTest, EscAtOnceLeavesTheCellsAndResetsTheRest) {
  MakeWorld(10, 10);
  Cells[CellIndex(2, 1)] = 7;
  Cells[CellIndex(3, 2)] = 1;
  Cells[CellIndex(10, 10)] = 255;
  const std::vector<std::uint8_t> cells_before = GridContents(Cells);
  for (std::uint16_t i = 0; i < GridSize; ++i) {
    Shown[i] = 3;
    Counts[i] = 9;
  }
  Generation = 1234;
  StepDelay = 750;
  CurrentStyle = DrawStyle::Cross;
  backend.Key(Esc);

  Edit();

  EXPECT_EQ(GridContents(Cells), cells_before);
  EXPECT_EQ(GridContents(Shown), std::vector<std::uint8_t>(GridSize, 0));
  EXPECT_EQ(GridContents(Counts), NeighbourCountsOfCells());
  EXPECT_EQ(Generation, 0);
  EXPECT_EQ(StepDelay, 750);
  EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
}

TEST_F(CellEditorTest, DrawsBlocksInTheirAgeColoursUnderTheHelpLine) {
  MakeWorld(10, 10);
  Cells[CellIndex(2, 1)] = 7;   // colour 15
  Cells[CellIndex(3, 4)] = 12;  // colour 9
  CurrentStyle = DrawStyle::Cross;
  SetColor(Yellow);
  backend.Key(Esc);

  Edit();

  // Blocks, not crosses: a pixel off both diagonals is lit.
  const CellCorners c = CellRect(2, 1);
  EXPECT_EQ(GetPixel(c.x1 + 3, c.y1), White);
  EXPECT_EQ(CellColour(3, 4), LightBlue);
  EXPECT_EQ(CellColour(4, 4), Black);
  // The one pass drew the cursor.
  EXPECT_EQ(CellColour(1, 1), LightGreen);
  const std::string help =
      "Crsr:move; Space:edit cell; R:randomize; C:clear; Esc:exit; S:update file.";
  EXPECT_EQ(ReadTextAt(0, AreaHeight, static_cast<int>(help.size())), help);
  EXPECT_EQ(TextColourAt(0, AreaHeight), Yellow);
}

// A key of the script: a plain byte, or an extended key (0, scan code).
struct ScriptKey {
  bool extended;
  std::uint8_t byte;
};
constexpr ScriptKey Plain(std::uint8_t byte) {
  return {false, byte};
}
constexpr ScriptKey Ext(std::uint8_t scan) {
  return {true, scan};
}

struct KeyCase {
  const char* name;
  std::uint16_t w, h;
  std::vector<ScriptKey> keys;  // Esc follows, unless the keys end the editor
  std::set<Cell> live_after;
};

TEST_F(CellEditorTest, KeysMoveAndToggleTheCursorCell) {
  const std::vector<KeyCase> cases = {
      {"space sets", 3, 3, {Plain(' ')}, {{1, 1}}},
      {"space twice", 3, 3, {Plain(' '), Plain(' ')}, {}},
      {"down arrow", 3, 3, {Ext(ScanDown), Plain(' ')}, {{1, 2}}},
      {"right arrow", 3, 3, {Ext(ScanRight), Plain(' ')}, {{2, 1}}},
      {"right, left", 3, 3, {Ext(ScanRight), Ext(ScanLeft), Plain(' ')}, {{1, 1}}},
      {"down, up", 3, 3, {Ext(ScanDown), Ext(ScanUp), Plain(' ')}, {{1, 1}}},
      {"plain 208", 3, 3, {Plain(208), Plain(' ')}, {{1, 2}}},
      {"plain 205", 3, 3, {Plain(205), Plain(' ')}, {{2, 1}}},
      {"plain 205, 203", 3, 3, {Plain(205), Plain(203), Plain(' ')}, {{1, 1}}},
      {"plain 208, 200", 3, 3, {Plain(208), Plain(200), Plain(' ')}, {{1, 1}}},
      {"up and left stop at the edge", 3, 3, {Ext(ScanUp), Ext(ScanLeft), Plain(' ')}, {{1, 1}}},
      {"right and down stop at the edge",
       3,
       2,
       {Plain(205), Plain(205), Plain(205), Plain(208), Plain(208), Plain(' ')},
       {{3, 2}}},
      {"1 x 1: no arrow moves",
       1,
       1,
       {Ext(ScanRight), Ext(ScanDown), Ext(ScanLeft), Ext(ScanUp), Plain(205), Plain(208),
        Plain(' ')},
       {{1, 1}}},
      {"Alt+Down folds to space", 3, 3, {Ext(0xA0)}, {{1, 1}}},
      {"scan code 0x20 is no space", 3, 3, {Ext(0x20)}, {}},
      {"other keys do nothing", 3, 3, {Plain('x'), Plain(255), Plain(13)}, {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWorldState();
    MakeWorld(c.w, c.h);
    for (const ScriptKey& k : c.keys) {
      if (k.extended) {
        backend.Extended(k.byte);
      } else {
        backend.Key(k.byte);
      }
    }
    backend.Key(Esc);
    Edit();
    EXPECT_EQ(LiveCells(), c.live_after);
  }
}

TEST_F(CellEditorTest, AltLeftFoldsToEscAndEndsTheEditor) {
  MakeWorld(3, 3);
  Generation = 5;
  backend.Extended(0x9B);  // nothing after it: the editor must not poll again
  Edit();
  EXPECT_EQ(Generation, 0);
}

TEST_F(CellEditorTest, SpaceKillsALiveCellOfAnyAge) {
  MakeWorld(3, 3);
  Cells[CellIndex(1, 1)] = 200;
  backend.Key(' ').Key(Esc);
  Edit();
  EXPECT_TRUE(LiveCells().empty());
}

TEST_F(CellEditorTest, CursorBlinksGreenAndBlackOnSuccessivePasses) {
  // Passes before the Esc pass, whether the cell under the cursor is alive,
  // and the colour the cursor cell is left in.
  struct BlinkCase {
    int idle_passes;
    bool alive;
    std::uint8_t colour;
  };
  const std::vector<BlinkCase> cases = {
      {0, false, LightGreen}, {1, false, Black},     {2, false, LightGreen},
      {3, false, Black},      {0, true, LightGreen}, {1, true, Black},
  };
  for (const BlinkCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.idle_passes << " idle passes, alive " << c.alive);
    ResetWorldState();
    MakeWorld(4, 4);
    if (c.alive) Cells[CellIndex(1, 1)] = 3;
    if (c.idle_passes > 0) backend.Idle(c.idle_passes);
    backend.Key(Esc);
    Edit();
    EXPECT_EQ(CellColour(1, 1), c.colour);
  }
}

TEST_F(CellEditorTest, MovingRedrawsTheCellLeftFromItsAge) {
  MakeWorld(4, 4);
  Cells[CellIndex(1, 1)] = 3;  // colour 3
  backend.Key(205).Key(208).Key(Esc);
  // Pass 1 redraws (1,1) and draws the cursor on (2,1); pass 2 redraws (2,1)
  // as the dead cell it is and blinks the cursor off on (2,2); pass 3 draws it.
  Edit();
  EXPECT_EQ(CellColour(1, 1), Cyan);
  EXPECT_EQ(CellColour(2, 1), Black);
  EXPECT_EQ(CellColour(2, 2), LightGreen);
}

TEST_F(CellEditorTest, RandomizeFillsTheWorldAndTheCountsAreRebuilt) {
  for (const char key : {'R', 'r'}) {
    SCOPED_TRACE(key);
    ResetWorldState();
    MakeWorld(20, 20);
    Generation = 8;
    // As after C, the pass of the R draws the cursor and the Esc pass erases it.
    backend.Idle(1).Key(key).Key(Esc);
    Edit();

    const std::size_t live = LiveCells().size();
    EXPECT_GT(live, 100u);
    EXPECT_LT(live, 300u);
    for (std::uint16_t i = 0; i < GridSize; ++i)
      ASSERT_LE(Cells[i], 1);
    EXPECT_EQ(GridContents(Counts), NeighbourCountsOfCells());
    EXPECT_EQ(Generation, 0);
    // Redrawn as blocks of age 1, the cursor cell black.
    EXPECT_EQ(CellColour(1, 1), Black);
    for (std::uint16_t y = 1; y <= 20; ++y) {
      for (std::uint16_t x = 1; x <= 20; ++x) {
        if (x == 1 && y == 1) continue;
        ASSERT_EQ(CellColour(x, y), CellAlive(x, y) ? Blue : Black) << x << "," << y;
      }
    }
  }
}

TEST_F(CellEditorTest, ClearEmptiesTheWorldAndStartsTheBlinkAgain) {
  for (const char key : {'C', 'c'}) {
    SCOPED_TRACE(key);
    ResetWorldState();
    MakeWorld(4, 4);
    Cells[CellIndex(2, 2)] = 4;
    Cells[CellIndex(4, 3)] = 1;
    Generation = 77;
    // Pass 1 draws the cursor, pass 2 clears and draws it again, pass 3 (Esc)
    // erases it. Without the restart pass 3 would draw it.
    backend.Idle(1).Key(key).Key(Esc);
    Edit();
    EXPECT_TRUE(LiveCells().empty());
    EXPECT_EQ(Generation, 0);
    EXPECT_EQ(CellColour(2, 2), Black);
    EXPECT_EQ(CellColour(1, 1), Black);
  }
}

TEST_F(CellEditorTest, SaveWritesTheStyleOfTheRunLoopAndKeepsDrawingBlocks) {
  for (const char key : {'S', 's'}) {
    SCOPED_TRACE(key);
    ResetWorldState();
    MakeWorld(3, 2);
    Cells[CellIndex(1, 1)] = 1;
    Cells[CellIndex(3, 2)] = 6;
    Generation = 17;
    StepDelay = 250;
    CurrentStyle = DrawStyle::Cross;
    // S, then a move right redraws (1,1), then Esc.
    backend.Key(key).Key(205).Key(Esc);
    Edit();

    EXPECT_EQ(ReadWholeFile("edited.wld"),
              "3\t: World size X\r\n"
              "2\t: World size Y\r\n"
              "17\t: Generation\r\n"
              "250\t: Step delay\r\n"
              "Cross\t: Drawing mode\r\n"
              "The world itself:\r\n"
              "*  \r\n"
              "  *\r\n");
    const CellCorners c = CellRect(1, 1);
    EXPECT_EQ(GetPixel(c.x1 + 3, c.y1), Blue) << "the cell left was not drawn as a block";
    EXPECT_EQ(CurrentStyle, DrawStyle::Cross);
    // Nothing on the screen tells of the save: the help line stands unchanged.
    EXPECT_EQ(ReadTextAt(0, AreaHeight, 5), "Crsr:");
  }
}

TEST_F(CellEditorTest, SaveAfterClearWritesGenerationZero) {
  MakeWorld(2, 2);
  Cells[CellIndex(2, 1)] = 1;
  Generation = 99;
  CurrentStyle = DrawStyle::Status;
  backend.Key('c').Key('s').Key(Esc);
  Edit();
  EXPECT_EQ(ReadWholeFile("edited.wld"),
            "2\t: World size X\r\n"
            "2\t: World size Y\r\n"
            "0\t: Generation\r\n"
            "0\t: Step delay\r\n"
            "Status\t: Drawing mode\r\n"
            "The world itself:\r\n"
            "  \r\n"
            "  \r\n");
}

TEST_F(CellEditorTest, EditsReachTheCountsOnlyAtTheEnd) {
  MakeWorld(5, 5);
  // A row of three made by hand: the counts must describe it afterwards.
  backend.Key(208).Key(' ').Key(205).Key(' ').Key(205).Key(' ').Key(Esc);
  Edit();
  EXPECT_EQ(LiveCells(), (std::set<Cell>{{1, 2}, {2, 2}, {3, 2}}));
  EXPECT_EQ(GridContents(Counts), NeighbourCountsOfCells());
  EXPECT_EQ(Counts[CellIndex(2, 1)], 3);
}

}  // namespace
}  // namespace quorvin
