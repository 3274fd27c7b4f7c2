// World sizes, their limits, and the pattern centred in the world.
#include "convert/placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/pattern.h"
#include "convert/pattern_read.h"
#include "convert/world_io.h"
#include "convert_helpers.h"
#include "display/cells.h"
#include "display/screen_text.h"
#include "hosts/script/scripted_backend.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "world/world.h"

namespace quorvin {
namespace {

using Rows = std::vector<std::string>;

// Turns a refusal into its message, so a test can compare the exact text in one EXPECT. When
// PlacePattern does not throw, the result is "(accepted)", which makes a missing refusal show up
// as a readable mismatch. An exception other than ConvertError passes through and fails the test.
std::string RefusalOf(const Pattern& pattern, const PlacementRequest& request) {
  try {
    PlacePattern(pattern, request);
  } catch (const ConvertError& error) {
    return error.what();
  }
  return "(accepted)";
}

TEST(WorldSizeRule, AgreesWithTheWorldStoreAndTheScreen) {
  ScriptedBackend backend;
  SetBackend(&backend);
  ResetGraphicsState();
  InitScreen();
  // The pairs sit on both sides of a limit. 639 x 102 is 65178 cells and 639 x 103 is 65817,
  // around the bound of 65528; 2 x 32764 is 65528 exactly, the first count refused. 639 and 640
  // straddle the screen's width, 471 and 472 its height.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes = {
      {1, 1},     {639, 1},   {640, 1},   {1, 471},   {1, 472},   {80, 60},
      {255, 256}, {256, 255}, {139, 471}, {139, 472}, {639, 102}, {639, 103},
      {2, 32764}, {0, 5},     {5, 0},     {320, 204}, {321, 204}};
  for (const auto& [w, h] : sizes) {
    // The world store is shared state, so it is reset before a size is tried; the outcome must not
    // depend on the size before it.
    ResetWorldState();
    // The range test comes first because the casts to 16 bits would wrap a larger side to a small,
    // acceptable one. FitCells returns true when the world does not fit, hence the negation, and
    // it is reached only once AllocWorld has succeeded.
    const bool program_accepts =
        w <= 65535 && h <= 65535 &&
        AllocWorld(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)) &&
        !FitCells(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
    EXPECT_EQ(WorldSizeProblem(w, h).empty(), program_accepts) << w << " x " << h;
  }
  ResetWorldState();
  CloseGraph();
  // The backend is a local object, so the global pointer to it is cleared before it goes out of
  // scope, and after CloseGraph.
  SetBackend(nullptr);
}

TEST(WorldSizeRule, SaysWhatIsWrong) {
  // Both sides fit the screen here, so the cell count alone is at fault. The next case is the
  // reverse: 640 x 10 is just 6400 cells but one column too wide.
  EXPECT_EQ(WorldSizeProblem(256, 256),
            "a 256 x 256 world has 65536 cells; a world must have fewer than 65528");
  EXPECT_EQ(WorldSizeProblem(640, 10),
            "a 640 x 10 world cannot be shown on the 640 x 480 screen: it may be at most 639 "
            "cells wide and 471 high");
  EXPECT_EQ(WorldSizeProblem(0, 10), "a world needs at least one column and one row");
}

TEST(PlacePattern, CentresThePatternWithTheOddCellRightAndBelow) {
  // The box is 2 x 2. In 5 columns (5 - 2) / 2 = 1 stays free on the left and 2 on the right; in 4
  // rows 1 stays free above and 1 below.
  const WorldImage world = PlacePattern(ReadRle("2o$o!"), {.size = WorldSize{5, 4}, .margin = {}});
  EXPECT_EQ(Picture(world), (Rows{".....", ".OO..", ".O...", "....."}));
}

TEST(PlacePattern, CentresABoxThatDoesNotStartAtTheOrigin) {
  // The two cells make a 2 x 1 box whose corner is at -10, -10. Placement has to subtract that
  // corner before it adds the offset (4 - 2) / 2 = 1, or the cells would land outside the world.
  const Pattern pattern = ReadLife106("#Life 1.06\n-10 -10\n-9 -10\n");
  EXPECT_EQ(Picture(PlacePattern(pattern, {.size = WorldSize{4, 1}, .margin = {}})),
            (Rows{".OO."}));
}

TEST(PlacePattern, TakesTheSizeAskedForThenTheTorusThenTheBoxWithAMargin) {
  Pattern pattern = ReadRle("x = 3, y = 3, rule = B3/S23:T30,20\nbob$2bo$3o!");
  // The pattern has a torus of 30 x 20, yet the requested 9 x 8 wins. The calls below take away
  // one source of the size after another.
  WorldImage world = PlacePattern(pattern, {.size = WorldSize{9, 8}, .margin = {}});
  EXPECT_EQ(world.width, 9);
  EXPECT_EQ(world.height, 8);
  world = PlacePattern(pattern, {});
  EXPECT_EQ(world.width, 30);
  EXPECT_EQ(world.height, 20);
  // With the torus gone and no size in the request, the box and the margin decide.
  pattern.torus.reset();
  world = PlacePattern(pattern, {.size = {}, .margin = DefaultMargin});
  EXPECT_EQ(world.width, 3 + 2 * DefaultMargin);
  EXPECT_EQ(world.height, 3 + 2 * DefaultMargin);
  world = PlacePattern(pattern, {.size = {}, .margin = 1});
  EXPECT_EQ(Picture(world), (Rows{".....", "..O..", "...O.", ".OOO.", "....."}));
}

// Without a size or a margin, a pattern on the plane gets the world that
// fills the screen with cells of 4 pixels, else of 3, holding its box and the
// default margin; a larger one its box with the margin.
TEST(PlacePattern, FillsTheScreenByDefault) {
  // Cells of 4 pixels give 639 / 4 = 159 by 471 / 4 = 117, cells of 3 give 213 by 157. Cells of 2
  // would give 319 x 235 = 74965, over the cell limit, so a larger pattern gets its box plus 10 on
  // both sides: 194 + 20 = 214 and 1 + 20 = 21.
  const struct {
    const char* rle;
    std::uint16_t width;
    std::uint16_t height;
  } cases[] = {
      {"bob$2bo$3o!", 159, 117},
      {"x = 139, y = 97\no!", 159, 117},   // the default margin just fits
      {"x = 140, y = 10\no!", 213, 157},   // one column more: cells of 3 pixels
      {"x = 10, y = 98\no!", 213, 157},    // one row more
      {"x = 193, y = 137\no!", 213, 157},  // just fits
      {"x = 194, y = 1\no!", 214, 21},     // cells of 2 pixels would make too many
      {"x = 1, y = 138\no!", 21, 158},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.rle);
    const WorldImage world = PlacePattern(ReadRle(each.rle), {});
    EXPECT_EQ(world.width, each.width);
    EXPECT_EQ(world.height, each.height);
    // Whichever rule chose the size, it has to pass the same check that a requested size does.
    EXPECT_TRUE(WorldSizeProblem(world.width, world.height).empty());
  }
  // Centred, the odd cell right and below: (159 - 3) / 2 = 78, (117 - 3) / 2 = 57.
  const WorldImage glider = PlacePattern(ReadRle("bob$2bo$3o!"), {});
  // Counting five live cells first means that the five positions checked below are the whole
  // pattern, with no stray cell elsewhere.
  EXPECT_EQ(std::count(glider.live.begin(), glider.live.end(), 1), 5);
  // Alive counts columns and rows from 1. The glider's top cell is at column 1, row 0 of its box,
  // so it lands at 78 + 1 + 1 = 80 and 57 + 0 + 1 = 58.
  EXPECT_TRUE(glider.Alive(80, 58));
  EXPECT_TRUE(glider.Alive(81, 59));
  EXPECT_TRUE(glider.Alive(79, 60) && glider.Alive(80, 60) && glider.Alive(81, 60));
}

TEST(PlacePattern, KeepsTheGeneration) {
  EXPECT_EQ(PlacePattern(ReadRle("#CXRLE Gen=1234\no!"), {}).generation, 1234);
}

TEST(PlacePattern, NarrowsTheDefaultMarginToFitTheScreen) {
  const Pattern wide = ReadRle("x = 630, y = 1\n630o!");
  const WorldImage world = PlacePattern(wide, {});
  EXPECT_EQ(world.width, 638);  // a margin of 4: 5 would make it 640 wide
  EXPECT_EQ(world.height, 9);
  // A margin given in the request is not narrowed as the default one is: 630 + 2 * 10 = 650 is
  // refused, and the message names the box and the margin that led to it.
  EXPECT_EQ(RefusalOf(wide, {.size = {}, .margin = 10}),
            "a 650 x 21 world cannot be shown on the 640 x 480 screen: it may be at most 639 "
            "cells wide and 471 high (the pattern's 630 x 1 box with a margin of 10)");
}

TEST(PlacePattern, RefusesWorldsThatCannotBeMadeOrShown) {
  const Pattern glider = ReadRle("bob$2bo$3o!");
  // The words in brackets tell where the size came from: the request here, the pattern's torus
  // further down.
  EXPECT_EQ(RefusalOf(glider, {.size = WorldSize{256, 256}, .margin = {}}),
            "a 256 x 256 world has 65536 cells; a world must have fewer than 65528 (the size "
            "asked for)");
  // This world breaks both limits, with 65528 cells and 32764 rows. The first 25 characters are
  // enough to show that the cell count is reported before the screen.
  EXPECT_EQ(RefusalOf(glider, {.size = WorldSize{2, 32764}, .margin = {}}).substr(0, 25),
            "a 2 x 32764 world has 655");
  EXPECT_NE(RefusalOf(glider, {.size = WorldSize{1, 472}, .margin = {}}).find("cannot be shown"),
            std::string::npos);
  EXPECT_EQ(RefusalOf(ReadRle("x = 3, y = 3, rule = B3/S23:T256,256\n3o!"), {}),
            "a 256 x 256 world has 65536 cells; a world must have fewer than 65528 (the "
            "pattern's torus size)");
  // Too big for the screen even without a margin.
  EXPECT_NE(RefusalOf(ReadRle("x = 700, y = 1\no!"), {}).find("700 x 1 box with a margin of 0"),
            std::string::npos);
}

TEST(PlacePattern, RefusesAPatternLargerThanTheWorld) {
  // One side too large is enough for a refusal: here the 3 rows against 2, below the 5 columns
  // against 4.
  EXPECT_EQ(RefusalOf(ReadRle("bob$2bo$3o!"), {.size = WorldSize{3, 2}, .margin = {}}),
            "the pattern is 3 x 3 cells, larger than the 3 x 2 world (the size asked for)");
  EXPECT_EQ(RefusalOf(ReadRle("x = 5, y = 1, rule = B3/S23:T4,4\n5o!"), {}),
            "the pattern is 5 x 1 cells, larger than the 4 x 4 world (the pattern's torus size)");
}

TEST(WorldFile, IsWrittenInTheProgramsFormat) {
  WorldImage world;
  world.width = 3;
  world.height = 2;
  // The cells go row by row, so with a width of 3 the first three values become " * " and the last
  // three "* *". The vector must hold width * height values.
  world.live = {0, 1, 0, 1, 0, 1};
  world.generation = 12;
  world.step_delay = 100;
  world.style = DrawStyle::Block;
  EXPECT_EQ(FormatWorldFile(world),
            "3\t: World size X\r\n2\t: World size Y\r\n12\t: Generation\r\n100\t: Step delay\r\n"
            "Block\t: Drawing mode\r\nThe world itself:\r\n * \r\n* *\r\n");
  world.generation = -5;
  world.style = DrawStyle::Status;
  // Dead cells are written as blanks up to the full width, even in rows with nothing alive.
  world.live = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(FormatWorldFile(world),
            "3\t: World size X\r\n2\t: World size Y\r\n-5\t: Generation\r\n100\t: Step delay\r\n"
            "Status\t: Drawing mode\r\nThe world itself:\r\n   \r\n   \r\n");
}

TEST(WorldFile, IsReadAsTheProgramReadsIt) {
  // Lone LF line ends, a short row, a TAB in the map, hand-made header words.
  const WorldImage world = ParseWorldFile("4 wide\n2 high\n-3\n$10\ncross\nmap:\n*\t\n  *\n");
  EXPECT_EQ(world.width, 4);
  EXPECT_EQ(world.height, 2);
  EXPECT_EQ(world.generation, -3);
  // The dollar sign marks a hexadecimal number, as in Pascal: $10 is 16.
  EXPECT_EQ(world.step_delay, 16);
  EXPECT_EQ(world.style, DrawStyle::Cross);
  // The TAB counts as a live cell, and the two cells that the short first row lacks are dead.
  EXPECT_EQ(Picture(world), (Rows{"OO..", "..O."}));
}

TEST(WorldFile, RefusalsFromTheReader) {
  const auto refusal = [](std::string_view bytes) -> std::string {
    try {
      ParseWorldFile(bytes);
    } catch (const ConvertError& error) {
      return error.what();
    }
    return "(accepted)";
  };
  EXPECT_NE(refusal("256\n256\n0\n0\nB\nx\n").find("fewer than 65528"), std::string::npos);
  EXPECT_NE(refusal("640\n1\n0\n0\nB\nx\n").find("cannot be shown"), std::string::npos);
  // A number must end at a blank or a line end: "12x" is refused, while "4 wide" above is read as
  // 4.
  EXPECT_NE(refusal("12x\n1\n").find("malformed number"), std::string::npos);
  // The world store is free again for the next world after each refusal.
  EXPECT_EQ(WorldWidth, 0);
  // A single letter is enough for the drawing mode, as "B" shows. Parsing succeeds right after
  // three refusals, so nothing of them is left in the shared store.
  EXPECT_EQ(ParseWorldFile("1\n1\n0\n0\nB\nx\n*\n").live, (std::vector<std::uint8_t>{1}));
}

}  // namespace
}  // namespace quorvin
