// The world store: allocation limits, neighbour counts on the torus, cell operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/random.h"
#include "support/scripted_platform.h"
#include "world/world.h"

namespace quorvin {
namespace {

// Teardown mirrors setup: the world is reset while the scripted platform is still in place.
class WorldStoreTest : public ScriptedPlatformTest {
 protected:
  void SetUp() override {
    ScriptedPlatformTest::SetUp();
    ResetWorldState();
  }
  void TearDown() override {
    ResetWorldState();
    ScriptedPlatformTest::TearDown();
  }
};

// Reads the byte as it stands, with no refresh, so that a test can observe stale counts.
std::uint8_t CountAt(std::uint16_t x, std::uint16_t y) {
  return Counts[CellIndex(x, y)];
}

// With no world GridSize is 0, so the result is true and the pointer is never read. The 16-bit
// index relies on GridSize fitting in 16 bits.
bool AllZero(const std::uint8_t* grid) {
  for (std::uint16_t i = 0; i < GridSize; ++i) {
    if (grid[i] != 0) return false;
  }
  return true;
}

struct SizeCase {
  std::uint16_t w, h;
  bool accepted;
};

TEST_F(WorldStoreTest, SizeLimits) {
  // 65527 cells are accepted and 2 * 32764 = 65528 are refused, which pins the limit. The larger
  // sizes catch a product cut to 16 bits: 256 * 256 would become 0 and 46341 * 46341 would become
  // 4633. The latter also exceeds a signed 32-bit int.
  const std::vector<SizeCase> cases = {
      {65527, 1, true},      {1, 65527, true},  {255, 256, true},  {1, 1, true},
      {2, 32764, false},     {255, 257, false}, {256, 256, false}, {46341, 46341, false},
      {65535, 65535, false}, {0, 10, false},    {10, 0, false},    {0, 0, false},
  };
  for (const SizeCase& c : cases) {
    ASSERT_EQ(AllocWorld(c.w, c.h), c.accepted) << c.w << " x " << c.h;
    if (c.accepted) {
      EXPECT_EQ(WorldWidth, c.w);
      EXPECT_EQ(WorldHeight, c.h);
      EXPECT_EQ(GridSize, c.w * c.h);
      // Without this, a refused size that follows would be checked against the previous world's
      // dimensions and grids.
      FreeWorld();
    } else {
      EXPECT_EQ(WorldWidth, 0);
      EXPECT_EQ(GridSize, 0);
      EXPECT_EQ(Cells, nullptr);
    }
  }
}

TEST_F(WorldStoreTest, ANewWorldIsEmptyAtGenerationZero) {
  // A non-zero start shows that AllocWorld itself resets the generation.
  Generation = 77;
  ASSERT_TRUE(AllocWorld(13, 7));
  EXPECT_TRUE(AllZero(Cells));
  EXPECT_TRUE(AllZero(Counts));
  EXPECT_TRUE(AllZero(Shown));
  EXPECT_TRUE(AllZero(NextCounts));
  EXPECT_EQ(Generation, 0);
}

// A block source that fails the n-th request and counts what is still held.
int requests_before_failure = 0;
// Goes up with each block FailingSource hands out; a release does not lower it.
int blocks_held = 0;
void* FailingSource(std::size_t bytes) {
  // The counter is tested before it is lowered, so 0 refuses the first request and 2 refuses the
  // third.
  if (requests_before_failure-- == 0) return nullptr;
  ++blocks_held;
  return std::malloc(bytes);
}

// The four grids, then the generation step's working room.
TEST_F(WorldStoreTest, AFailedBlockReleasesTheOthersAndChangesNothing) {
  // There are five requests, so failing runs from 0 to 4 and each gets its turn to be refused.
  for (int failing = 0; failing < 5; ++failing) {
    requests_before_failure = failing;
    blocks_held = 0;
    SetGridBlockSource(FailingSource);
    EXPECT_FALSE(AllocWorld(10, 10)) << "request " << failing;
    // Equality also shows that allocation stops at the first refusal: with failing at 2, two
    // blocks are granted and no later one is asked for.
    EXPECT_EQ(blocks_held, failing);  // the obtained ones went back through free()
    EXPECT_EQ(WorldWidth, 0);
    EXPECT_EQ(GridSize, 0);
    EXPECT_EQ(Cells, nullptr);
    EXPECT_EQ(Shown, nullptr);
    EXPECT_EQ(StepScratch, nullptr);
  }
  // The source outlives a single allocation, so it has to be replaced before the last check.
  SetGridBlockSource(nullptr);
  EXPECT_TRUE(AllocWorld(10, 10));
}

TEST_F(WorldStoreTest, FreeWorldZeroesTheDimensions) {
  ASSERT_TRUE(AllocWorld(5, 4));
  Generation = 12;
  FreeWorld();
  EXPECT_EQ(WorldWidth, 0);
  EXPECT_EQ(WorldHeight, 0);
  EXPECT_EQ(GridSize, 0);
  EXPECT_EQ(Generation, 0);
  EXPECT_EQ(Cells, nullptr);
}

// The index is (y - 1) * width + (x - 1) with coordinates from 1, so (5, 4) gives 3 * 5 + 4 = 19,
// the last of 20 cells.
TEST_F(WorldStoreTest, CellIndexRunsRowByRow) {
  ASSERT_TRUE(AllocWorld(5, 4));
  EXPECT_EQ(CellIndex(1, 1), 0);
  EXPECT_EQ(CellIndex(5, 1), 4);
  EXPECT_EQ(CellIndex(1, 2), 5);
  EXPECT_EQ(CellIndex(5, 4), 19);
}

// Counts after RecountNeighbours for small worlds, where offsets coincide.
struct CountCase {
  const char* name;
  std::uint16_t w, h;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> alive;
  std::vector<std::uint8_t> counts;  // row by row
};

TEST_F(WorldStoreTest, NeighbourCountsOnSmallTori) {
  // Every live cell adds exactly 8 to the sum of the counts, a quick check for new cases. In "1x2
  // one cell" the live cell meets itself through the two sideways offsets and the other cell
  // through the remaining six, hence 2 and 6.
  const std::vector<CountCase> cases = {
      {"1x1 alive counts itself eight times", 1, 1, {{1, 1}}, {8}},
      {"1x1 dead", 1, 1, {}, {0}},
      {"1x3 lone cell", 1, 3, {{1, 2}}, {3, 2, 3}},
      {"1x5 lone cell", 1, 5, {{1, 3}}, {0, 3, 2, 3, 0}},
      {"1x2 one cell", 1, 2, {{1, 1}}, {2, 6}},
      {"2x2 one cell", 2, 2, {{1, 1}}, {0, 2, 2, 4}},
      {"2x2 row", 2, 2, {{1, 1}, {2, 1}}, {2, 2, 6, 6}},
      {"3x1 lone cell", 3, 1, {{2, 1}}, {3, 2, 3}},
      {"3x3 corner wraps", 3, 3, {{1, 1}}, {0, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"4x4 edge wraps", 4, 4, {{1, 1}}, {0, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1}},
  };
  for (const CountCase& c : cases) {
    ResetWorldState();
    ASSERT_TRUE(AllocWorld(c.w, c.h));
    for (auto [x, y] : c.alive)
      SetCell(x, y);
    RecountNeighbours();
    EXPECT_EQ(std::vector<std::uint8_t>(Counts, Counts + GridSize), c.counts) << c.name;
  }
}

// SetCell and KillCell change Cells only. Counts follows at the next RecountNeighbours, so the
// neighbour at (2, 2) still reads 1 after the kill.
TEST_F(WorldStoreTest, CountsStayStaleUntilRecounted) {
  ASSERT_TRUE(AllocWorld(6, 6));
  SetCell(3, 3);
  EXPECT_TRUE(CellAlive(3, 3));
  EXPECT_EQ(Cells[CellIndex(3, 3)], 1);
  EXPECT_TRUE(AllZero(Counts));
  RecountNeighbours();
  EXPECT_EQ(CountAt(2, 2), 1);
  KillCell(3, 3);
  EXPECT_FALSE(CellAlive(3, 3));
  EXPECT_EQ(CountAt(2, 2), 1);
  RecountNeighbours();
  EXPECT_TRUE(AllZero(Counts));
}

TEST_F(WorldStoreTest, AddToNeighboursWrapsModulo256) {
  ASSERT_TRUE(AllocWorld(5, 5));
  // Adding 255 to a byte is the same as subtracting 1, so adding 1 afterwards returns each
  // neighbour to 0. Cell (5, 5) is reached from (1, 1) by wrapping in both directions, and the
  // cell itself gets nothing.
  AddToNeighbours(Counts, 1, 1, 255);
  EXPECT_EQ(CountAt(5, 5), 255);
  EXPECT_EQ(CountAt(2, 1), 255);
  EXPECT_EQ(CountAt(1, 1), 0);
  AddToNeighbours(Counts, 1, 1, 1);
  EXPECT_TRUE(AllZero(Counts));
}

TEST_F(WorldStoreTest, ClearWorldAndClearShown) {
  ASSERT_TRUE(AllocWorld(4, 4));
  SetCell(2, 2);
  RecountNeighbours();
  Shown[3] = 9;
  Generation = 40;
  // ClearShown comes first, while the world still holds a live cell, to show that it leaves Cells
  // untouched.
  ClearShown();
  EXPECT_TRUE(AllZero(Shown));
  EXPECT_TRUE(CellAlive(2, 2));
  ClearWorld();
  EXPECT_TRUE(AllZero(Cells));
  EXPECT_TRUE(AllZero(Counts));
  EXPECT_EQ(Generation, 0);
}

TEST_F(WorldStoreTest, RandomizeFillsZerosAndOnesFromTheClockSeed) {
  ASSERT_TRUE(AllocWorld(40, 30));
  backend.SetStartTime({10, 20, 30, 40});
  // Marker values: they must survive RandomizeWorld, which writes neither the counts nor the
  // generation.
  Counts[0] = 99;
  Generation = 5;
  RandomizeWorld();
  const std::vector<std::uint8_t> first(Cells, Cells + GridSize);
  int alive = 0;
  for (std::uint8_t age : first) {
    ASSERT_LE(age, 1);
    // Ages are 0 or 1 here, so their sum is the number of live cells. Half of the 1200 cells would
    // be 600, and the bounds allow 100 either way.
    alive += age;
  }
  EXPECT_GT(alive, 500);
  EXPECT_LT(alive, 700);
  EXPECT_EQ(Counts[0], 99) << "counts are left stale";
  EXPECT_EQ(Generation, 5);

  // The same clock reading gives the same pattern, drawn column by column.
  RandomizeWorld();
  EXPECT_EQ(std::vector<std::uint8_t>(Cells, Cells + GridSize), first);
  // Replays the draws from the same seed. Each Random call advances the sequence, so the order of
  // the next two lines matters: the second draw belongs to (1, 2), not (2, 1), because y runs
  // fastest.
  RandSeed = SeedFromTime(10, 20, 30, 40);
  EXPECT_EQ(Cells[CellIndex(1, 1)], Random(2));
  EXPECT_EQ(Cells[CellIndex(1, 2)], Random(2));
}

}  // namespace
}  // namespace quorvin
