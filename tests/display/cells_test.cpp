// Cells on the screen: the fit, the cell shapes, and the redraw pass with its display ages.
#include "display/cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "platform/graphics.h"
#include "support/screen_reader.h"
#include "world/world.h"

namespace quorvin {
namespace {

class CellsTest : public DisplayTest {
 protected:
  // A world of w x h dead cells, fitted to the screen.
  static void MakeWorld(std::uint16_t w, std::uint16_t h) {
    ASSERT_TRUE(AllocWorld(w, h));
    ASSERT_FALSE(FitCells(w, h));
  }
  // The colour at the cell's top-left corner, which every style draws.
  static std::uint8_t CornerColour(std::uint16_t x, std::uint16_t y) {
    const CellCorners c = CellRect(x, y);
    return GetPixel(c.x1, c.y1);
  }
  static std::uint8_t& ShownAt(std::uint16_t x, std::uint16_t y) { return Shown[CellIndex(x, y)]; }
  // Paints the cell's whole square, whatever the style.
  static void PaintCell(std::uint16_t x, std::uint16_t y, int colour) {
    const CellCorners c = CellRect(x, y);
    SetFillStyle(SolidFill, colour);
    Bar(c.x1, c.y1, c.x2, c.y2);
  }
  // The pixels of the world area, rows 0 .. AreaHeight - 1.
  static std::vector<std::uint8_t> WorldArea() {
    const ScreenBuffer& pixels = ScreenPixels();
    return {pixels.begin(), pixels.begin() + AreaHeight * ScreenWidth};
  }
  static std::uint8_t ColourForPass(int pass) { return AgeColours[(pass - 1) % 10]; }
  // The sets of redraw kernels this processor runs, the portable one first.
  static std::vector<RedrawKernels> SupportedKernelSets() {
    std::vector<RedrawKernels> sets;
    for (const RedrawKernels kernels :
         {RedrawKernels::Portable, RedrawKernels::Ssse3, RedrawKernels::Avx2}) {
      if (RedrawKernelsSupported(kernels)) sets.push_back(kernels);
    }
    return sets;
  }
};

struct FitCase {
  std::uint16_t w, h;
  std::uint16_t cell_size;
};

TEST_F(CellsTest, FitCellsOnA640x480Screen) {
  const std::vector<FitCase> cases = {
      {80, 60, 7}, {100, 100, 4}, {639, 1, 1}, {640, 1, 0}, {1, 471, 1}, {1, 472, 0}, {320, 1, 1},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(FitCells(c.w, c.h), c.cell_size == 0) << c.w << " x " << c.h;
    EXPECT_EQ(CellW, c.cell_size) << c.w << " x " << c.h;
    EXPECT_EQ(CellH, c.cell_size) << c.w << " x " << c.h;
  }
}

TEST_F(CellsTest, CellRectanglesTouchAndStayAboveTheStatusLine) {
  ASSERT_FALSE(FitCells(80, 60));
  const CellCorners first = CellRect(1, 1);
  EXPECT_EQ(first.x1, 0);
  EXPECT_EQ(first.y1, 0);
  EXPECT_EQ(first.x2, 6);
  EXPECT_EQ(first.y2, 6);
  EXPECT_EQ(CellRect(2, 1).x1, 7);
  const CellCorners last = CellRect(80, 60);
  EXPECT_EQ(last.x1, 553);
  EXPECT_EQ(last.y1, 413);
  EXPECT_EQ(last.x2, 559);
  EXPECT_EQ(last.y2, 419);
}

TEST_F(CellsTest, BlockCellFillsExactlyItsSquare) {
  MakeWorld(80, 60);  // 7-pixel cells
  PaintScreen(White);
  DrawLiveCell(2, 3, 2);
  for (int y = 14; y <= 20; ++y) {
    for (int x = 7; x <= 13; ++x)
      ASSERT_EQ(GetPixel(x, y), LightBlue) << x << ", " << y;
  }
  EXPECT_EQ(GetPixel(6, 14), White);
  EXPECT_EQ(GetPixel(14, 20), White);
  EXPECT_EQ(GetPixel(7, 13), White);
  EXPECT_EQ(GetPixel(13, 21), White);
  EraseCell(2, 3);
  EXPECT_EQ(GetPixel(7, 14), Black);
  EXPECT_EQ(GetPixel(13, 20), Black);
}

TEST_F(CellsTest, CrossCellIsItsTwoDiagonals) {
  MakeWorld(100, 100);  // 4-pixel cells
  CurrentStyle = DrawStyle::Cross;
  ClearScreen();
  DrawLiveCell(2, 1, 11);  // x 4..7, y 0..3, colour of age 11: blue
  for (int y = 0; y <= 3; ++y) {
    for (int x = 4; x <= 7; ++x) {
      const bool on_diagonal = (x - 4 == y) || (x - 4 == 3 - y);
      EXPECT_EQ(GetPixel(x, y), on_diagonal ? Blue : Black) << x << ", " << y;
    }
  }
  EXPECT_EQ(GetColor(), Blue);
  EraseCell(2, 1);
  for (const std::uint8_t pixel : ScreenPixels())
    ASSERT_EQ(pixel, Black);
}

TEST_F(CellsTest, OnePixelCellsAreOnePixelInEitherStyle) {
  MakeWorld(320, 200);  // 639 div 320 = 1
  ASSERT_EQ(CellW, 1);
  for (const DrawStyle style : {DrawStyle::Block, DrawStyle::Cross}) {
    CurrentStyle = style;
    ClearScreen();
    DrawLiveCell(5, 7, 1);
    EXPECT_EQ(GetPixel(4, 6), Blue);
    int lit = 0;
    for (const std::uint8_t pixel : ScreenPixels())
      lit += pixel != Black;
    EXPECT_EQ(lit, 1);
  }
}

TEST_F(CellsTest, StatusStyleDrawsNoCell) {
  MakeWorld(10, 10);
  CurrentStyle = DrawStyle::Status;
  PaintScreen(White);
  DrawLiveCell(1, 1, 1);
  EraseCell(2, 2);
  for (const std::uint8_t pixel : ScreenPixels())
    ASSERT_EQ(pixel, White);
}

TEST_F(CellsTest, DrawCellUsesTheCellsOwnAgeAndLeavesShownAlone) {
  MakeWorld(10, 10);
  PaintScreen(White);
  Cells[CellIndex(3, 3)] = 12;
  ShownAt(3, 3) = 200;
  DrawCell(3, 3);
  DrawCell(4, 3);
  EXPECT_EQ(CornerColour(3, 3), LightBlue) << "age 12 is AgeColours[1]";
  EXPECT_EQ(CornerColour(4, 3), Black) << "a dead cell is erased";
  EXPECT_EQ(ShownAt(3, 3), 200);
  EXPECT_EQ(ShownAt(4, 3), 0);
}

TEST_F(CellsTest, RedrawAllDrawsEveryCellAsCellsHasIt) {
  MakeWorld(3, 2);
  PaintScreen(White);
  Cells[CellIndex(1, 1)] = 1;
  Cells[CellIndex(3, 2)] = 255;
  ShownAt(3, 2) = 7;
  RedrawAll();
  EXPECT_EQ(CornerColour(1, 1), Blue);
  EXPECT_EQ(CornerColour(3, 2), LightGreen);
  for (const auto& [x, y] : {std::pair{2, 1}, {3, 1}, {1, 2}, {2, 2}}) {
    EXPECT_EQ(CornerColour(x, y), Black) << x << ", " << y;
  }
  EXPECT_EQ(ShownAt(1, 1), 0);
  EXPECT_EQ(ShownAt(3, 2), 7);
}

TEST_F(CellsTest, ColourCyclesWithTheDisplayAgeAndStopsAt255) {
  MakeWorld(8, 6);
  ClearScreen();
  SetCell(2, 2);
  Cells[CellIndex(2, 2)] = 40;  // its own age does not colour it in the pass
  for (int pass = 1; pass <= 255; ++pass) {
    UpdateDisplay();
    ASSERT_EQ(ShownAt(2, 2), pass);
    ASSERT_EQ(CornerColour(2, 2), ColourForPass(pass)) << "pass " << pass;
  }
  EXPECT_EQ(CornerColour(2, 2), LightGreen);

  // From now on the cell is never drawn again: what is there stays.
  PaintCell(2, 2, Green);
  for (int pass = 256; pass <= 300; ++pass)
    UpdateDisplay();
  EXPECT_EQ(ShownAt(2, 2), 255);
  EXPECT_EQ(CornerColour(2, 2), Green);

  // Not even after the screen was cleared, until Shown is zeroed.
  ClearScreen();
  UpdateDisplay();
  EXPECT_EQ(CornerColour(2, 2), Black);
  ClearShown();
  UpdateDisplay();
  EXPECT_EQ(CornerColour(2, 2), Blue);
  EXPECT_EQ(ShownAt(2, 2), 1);
}

TEST_F(CellsTest, DeadCellIsBlankedInTheNextPassAndStartsOverWhenReborn) {
  for (const DrawStyle style : {DrawStyle::Block, DrawStyle::Cross}) {
    SCOPED_TRACE(static_cast<int>(style));
    ResetWorldState();
    MakeWorld(8, 6);
    CurrentStyle = style;
    ClearScreen();
    SetCell(4, 5);
    for (int pass = 0; pass < 3; ++pass)
      UpdateDisplay();
    EXPECT_EQ(CornerColour(4, 5), Cyan);

    KillCell(4, 5);
    UpdateDisplay();
    EXPECT_EQ(ShownAt(4, 5), 0);
    for (const std::uint8_t pixel : WorldArea())
      ASSERT_EQ(pixel, Black);

    SetCell(4, 5);
    UpdateDisplay();
    EXPECT_EQ(ShownAt(4, 5), 1);
    EXPECT_EQ(CornerColour(4, 5), Blue);
  }
}

TEST_F(CellsTest, PassLeavesDeadCellsThatAreNotShownUntouched) {
  MakeWorld(8, 6);
  PaintScreen(White);
  SetCell(1, 1);
  UpdateDisplay();
  EXPECT_EQ(CornerColour(1, 1), Blue);
  EXPECT_EQ(CornerColour(2, 1), White) << "a dead cell with display age 0 costs no drawing";
  EXPECT_EQ(CornerColour(8, 6), White);
}

TEST_F(CellsTest, StatusStyleLeavesShownAndTheWorldAreaButShowsTheGeneration) {
  MakeWorld(8, 6);
  ClearScreen();
  SetCell(1, 1);
  SetCell(2, 1);
  UpdateDisplay();
  KillCell(2, 1);  // shown but dead
  SetCell(3, 3);   // alive but not shown
  const std::vector<std::uint8_t> area = WorldArea();
  const std::vector<std::uint8_t> shown(Shown, Shown + GridSize);

  CurrentStyle = DrawStyle::Status;
  Generation = 42;
  UpdateDisplay();
  EXPECT_EQ(WorldArea(), area);
  EXPECT_EQ(std::vector<std::uint8_t>(Shown, Shown + GridSize), shown);
  EXPECT_EQ(ReadTextAt(12 * CharW, AreaHeight, 3), "42 ");
  EXPECT_EQ(TextColourAt(12 * CharW, AreaHeight), Yellow);
}

TEST_F(CellsTest, PassEndsWithTheGenerationNumber) {
  MakeWorld(8, 6);
  ClearScreen();
  ShowStatus("w", 0);
  Generation = -17;
  UpdateDisplay();
  EXPECT_EQ(ReadTextAt(0, AreaHeight, 24), "Generation: -17         ");
}

// The redraw pass against the plain rule, cell by cell through DrawLiveCell
// and EraseCell, on random worlds with random display ages (0, 254, 255 and
// in between) over a painted screen: the same pixels and display ages, in
// both drawing styles and with every set of redraw kernels the processor
// runs, for cell sizes from 1 pixel up. The widths take the Block kernels of
// 1- and 2-pixel cells through rows that are whole groups of 16 or 32 cells,
// rows that end in a part group, and worlds too narrow for a group.
TEST_F(CellsTest, PassMatchesThePlainRuleCellByCell) {
  struct Size {
    std::uint16_t w, h;
  };
  const Size sizes[] = {{255, 256}, {255, 235}, {320, 204}, {256, 235}, {214, 100},
                        {33, 300},  {31, 240},  {17, 400},  {16, 300},  {15, 300},
                        {213, 157}, {7, 5},     {1, 1},     {3, 9}};
  const std::vector<RedrawKernels> kernel_sets = SupportedKernelSets();
  std::mt19937 random(2024);
  for (const DrawStyle style : {DrawStyle::Block, DrawStyle::Cross}) {
    for (const Size size : sizes) {
      ResetWorldState();
      MakeWorld(size.w, size.h);
      CurrentStyle = style;
      for (std::uint16_t i = 0; i < GridSize; ++i) {
        Cells[i] = random() % 3 == 0 ? static_cast<std::uint8_t>(random() % 255 + 1) : 0;
        const unsigned pick = random() % 5;
        Shown[i] = pick == 0   ? 0
                   : pick == 1 ? MaxAge
                   : pick == 2 ? MaxAge - 1
                               : static_cast<std::uint8_t>(random());
      }
      const std::vector<std::uint8_t> cells(Cells, Cells + GridSize);
      const std::vector<std::uint8_t> shown(Shown, Shown + GridSize);

      PaintScreen(LightGray);
      for (std::uint16_t y = 1; y <= WorldHeight; ++y) {
        for (std::uint16_t x = 1; x <= WorldWidth; ++x) {
          std::uint8_t& s = ShownAt(x, y);
          if (CellAlive(x, y)) {
            if (s != MaxAge) DrawLiveCell(x, y, ++s);
          } else if (s != 0) {
            EraseCell(x, y);
            s = 0;
          }
        }
      }
      const std::vector<std::uint8_t> expected_pixels = WorldArea();
      const std::vector<std::uint8_t> expected_shown(Shown, Shown + GridSize);

      for (const RedrawKernels kernels : kernel_sets) {
        ActiveRedrawKernels = kernels;
        std::copy(shown.begin(), shown.end(), Shown);
        PaintScreen(LightGray);
        TakeChangedArea();
        UpdateDisplay();
        const ScreenArea changed = TakeChangedArea();
        const std::string what = std::string(style == DrawStyle::Block ? "Block " : "Cross ") +
                                 std::to_string(size.w) + " x " + std::to_string(size.h) +
                                 ", kernels " + std::to_string(static_cast<int>(kernels));
        const std::vector<std::uint8_t> pixels = WorldArea();
        EXPECT_TRUE(pixels == expected_pixels) << what << ": pixels differ";
        EXPECT_TRUE(std::equal(expected_shown.begin(), expected_shown.end(), Shown))
            << what << ": display ages differ";
        EXPECT_TRUE(std::equal(cells.begin(), cells.end(), Cells)) << what;
        // Every pixel the pass changed lies in the area it reported.
        for (int i = 0; i < static_cast<int>(pixels.size()); ++i) {
          const int x = i % ScreenWidth;
          const int y = i / ScreenWidth;
          if (pixels[static_cast<std::size_t>(i)] == LightGray) continue;
          ASSERT_TRUE(x >= changed.x1 && x <= changed.x2 && y >= changed.y1 && y <= changed.y2)
              << what << ": pixel " << x << ", " << y << " changed outside the reported area";
        }
      }
    }
  }
}

// Passes one after another on a changing world: every live cell's colour
// steps with each pass until it stays at the colour of 255 passes, and cells
// that die are blanked; the same for every set of redraw kernels.
TEST_F(CellsTest, PassesOneAfterAnotherMatchThePlainRule) {
  const std::vector<RedrawKernels> kernel_sets = SupportedKernelSets();
  struct Size {
    std::uint16_t w, h;
  };
  for (const Size size : {Size{255, 235}, Size{270, 235}, Size{255, 256}}) {
    const std::uint16_t w = size.w;
    std::vector<std::vector<std::uint8_t>> results;
    for (const RedrawKernels kernels : kernel_sets) {
      ResetWorldState();
      MakeWorld(w, size.h);
      ActiveRedrawKernels = kernels;
      std::mt19937 random(7);
      ClearScreen();
      for (int pass = 1; pass <= 300; ++pass) {
        // Most cells live on; a few are born or die before each pass.
        for (std::uint16_t i = 0; i < GridSize; ++i) {
          if (pass == 1 || random() % 64 == 0) Cells[i] = random() % 2;
        }
        UpdateDisplay();
      }
      results.push_back(WorldArea());
      results.back().insert(results.back().end(), Shown, Shown + GridSize);
      // A cell alive through the last 255 passes or more shows the colour of 255.
      for (std::uint16_t i = 0; i < GridSize; ++i) {
        if (Shown[i] == MaxAge) {
          const auto x = static_cast<std::uint16_t>(i % w + 1);
          const auto y = static_cast<std::uint16_t>(i / w + 1);
          ASSERT_EQ(CornerColour(x, y), ColourForPass(255)) << x << ", " << y;
        }
      }
    }
    for (std::size_t k = 1; k < results.size(); ++k)
      EXPECT_TRUE(results[k] == results[0]) << "width " << w << ", kernel set " << k;
  }
}

// Passes that follow something other than a pass: what was drawn over cells
// whose display ages stay, and cells set back to display age 0 while still on
// screen, keep their pixels as the plain rule has it, with every set of
// redraw kernels. Sizes: 2-pixel and 1-pixel cells, rows ending in a part group.
TEST_F(CellsTest, PassesAfterOtherDrawingKeepWhatTheyDoNotRedraw) {
  const std::vector<RedrawKernels> kernel_sets = SupportedKernelSets();
  struct Meddling {
    const char* name;
    void (*act)();
  };
  const Meddling meddlings[] = {
      {"a bar over cells",
       [] {
         SetFillStyle(SolidFill, LightGray);
         Bar(20, 10, 300, 120);
       }},
      {"display ages cleared", [] { ClearShown(); }},
      {"a pass in the Cross style",
       [] {
         CurrentStyle = DrawStyle::Cross;
         UpdateDisplay();
         CurrentStyle = DrawStyle::Block;
       }},
  };
  struct Size {
    std::uint16_t w, h;
  };
  for (const Size size : {Size{250, 200}, Size{330, 190}}) {
    for (const Meddling& meddling : meddlings) {
      std::vector<std::vector<std::uint8_t>> results;
      for (const RedrawKernels kernels : kernel_sets) {
        ResetWorldState();
        ResetCellDrawingState();
        MakeWorld(size.w, size.h);
        ActiveRedrawKernels = kernels;
        std::mt19937 random(11);
        ClearScreen();
        std::vector<std::uint8_t> passes;
        for (int pass = 1; pass <= 12; ++pass) {
          // Some cells live on through the meddling, some die or are born.
          for (std::uint16_t i = 0; i < GridSize; ++i) {
            if (pass == 1 || random() % 8 == 0) Cells[i] = random() % 2;
          }
          if (pass == 6) meddling.act();
          UpdateDisplay();
          const std::vector<std::uint8_t> area = WorldArea();
          passes.insert(passes.end(), area.begin(), area.end());
        }
        results.push_back(std::move(passes));
      }
      for (std::size_t k = 1; k < results.size(); ++k) {
        EXPECT_TRUE(results[k] == results[0])
            << size.w << " x " << size.h << ", " << meddling.name << ", kernel set " << k;
      }
    }
  }
}

}  // namespace
}  // namespace quorvin
