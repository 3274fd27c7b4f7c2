// The generation step against an independent model that recounts every cell.
#include "world/generation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "world/world.h"

namespace quorvin {
namespace {

// The rule computed the slow way: every cell's eight offsets counted afresh.
struct ModelWorld {
  int w, h;
  std::vector<std::uint8_t> ages;

  // Coordinates start at 1 and cells lie row by row, the same order as Cells, so the two can be
  // compared byte for byte. In a world 10 wide, (2, 3) is index 2 * 10 + 1 = 21.
  int At(int x, int y) const { return ages[static_cast<std::size_t>((y - 1) * w + (x - 1))]; }

  // Offsets that wrap onto the same cell are counted each time, not merged. In a 1x1 world all
  // eight land on the cell itself, so a live one counts 8.
  std::uint8_t Count(int x, int y) const {
    int count = 0;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (dx == 0 && dy == 0) continue;
        int nx = x + dx;
        int ny = y + dy;
        // A single wrap is enough because an offset moves by at most one. With w = 1, both 0 and 2
        // become 1.
        nx = nx < 1 ? w : nx > w ? 1 : nx;
        ny = ny < 1 ? h : ny > h ? 1 : ny;
        count += At(nx, ny) != 0;
      }
    }
    return static_cast<std::uint8_t>(count);
  }

  std::vector<std::uint8_t> Counts() const {
    std::vector<std::uint8_t> counts;
    for (int y = 1; y <= h; ++y) {
      for (int x = 1; x <= w; ++x)
        counts.push_back(Count(x, y));
    }
    return counts;
  }

  void Step() {
    // All counts are taken before any age changes. Counting inside the loop would mix cells of the
    // new generation into the neighbourhoods of later ones.
    const std::vector<std::uint8_t> counts = Counts();
    for (std::size_t i = 0; i < ages.size(); ++i) {
      const int n = counts[i];
      const int a = ages[i];
      if (n == 3 || (n == 2 && a != 0)) {
        // Birth and survival share this line: a dead cell goes from 0 to 1, a live one grows by
        // one. Without the cap, 255 + 1 would be cast to 0 and a surviving cell would read as
        // dead.
        ages[i] = static_cast<std::uint8_t>(a < 255 ? a + 1 : 255);
      } else {
        ages[i] = 0;
      }
    }
  }
};

class GenerationTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWorldState(); }
  void TearDown() override { ResetWorldState(); }

  // SetCell leaves Counts alone, so the recount at the end is needed before the first step. A
  // failed ASSERT_TRUE returns from Load only; the calling test carries on.
  void Load(std::uint16_t w, std::uint16_t h,
            const std::vector<std::pair<std::uint16_t, std::uint16_t>>& alive) {
    ResetWorldState();
    ASSERT_TRUE(AllocWorld(w, h));
    for (auto [x, y] : alive)
      SetCell(x, y);
    RecountNeighbours();
  }
  // A step may leave the bytes in Cells stale, so the ages are refreshed before the read.
  static std::uint8_t Age(std::uint16_t x, std::uint16_t y) {
    BringAgesUpToDate();
    return Cells[CellIndex(x, y)];
  }
  // A grid's bytes, with Counts brought up to date first.
  static std::vector<std::uint8_t> Grid(const std::uint8_t* grid) {
    // Tests pass Cells here as well as Counts, so they rely on this call to refresh the ages too.
    // The caller has already evaluated the pointer, so the grids must stay where they are during
    // the update.
    BringCountsUpToDate();
    return {grid, grid + GridSize};
  }
};

TEST_F(GenerationTest, MatchesTheModelOnRandomWorldsOfEverySmallSize) {
  // The fixed seed yields the same worlds on each run, so a reported size and step can be
  // reproduced.
  std::mt19937 random(2026);
  std::vector<std::pair<int, int>> sizes;
  for (int w = 1; w <= 6; ++w) {
    for (int h = 1; h <= 6; ++h)
      sizes.emplace_back(w, h);
  }
  // The loops above give 36 sizes, including widths and heights of 1 and 2 where offsets coincide.
  // These four add longer and larger shapes.
  sizes.insert(sizes.end(), {{17, 9}, {1, 40}, {40, 2}, {64, 64}});
  for (auto [w, h] : sizes) {
    for (int density : {20, 50, 80}) {
      ResetWorldState();
      ASSERT_TRUE(AllocWorld(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)));
      ModelWorld model{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h))};
      for (std::size_t i = 0; i < model.ages.size(); ++i) {
        // The comparison stores 0 or 1, so density is the approximate percentage of cells that
        // start alive.
        model.ages[i] = static_cast<int>(random() % 100) < density;
        Cells[i] = model.ages[i];
      }
      // The cells were written directly, so their counts have to be built before the first step.
      RecountNeighbours();
      // A cell that starts at age 1 and never dies reaches 255 after 254 steps, so 300 also covers
      // the cap.
      for (int step = 0; step < 300; ++step) {
        NextGeneration();
        model.Step();
        ASSERT_EQ(Grid(Cells), model.ages) << w << "x" << h << " step " << step;
        ASSERT_EQ(Grid(Counts), model.Counts()) << w << "x" << h << " step " << step;
      }
      EXPECT_EQ(Generation, 300);
    }
  }
}

TEST_F(GenerationTest, EmptyWorldOnlyCountsGenerations) {
  Load(5, 5, {});
  NextGeneration();
  NextGeneration();
  EXPECT_EQ(Generation, 2);
  EXPECT_EQ(Grid(Cells), std::vector<std::uint8_t>(25, 0));
}

TEST_F(GenerationTest, OneByOneCellDiesAtOnce) {
  Load(1, 1, {{1, 1}});
  EXPECT_EQ(Counts[0], 8);
  NextGeneration();
  EXPECT_EQ(Cells[0], 0);
  BringCountsUpToDate();
  EXPECT_EQ(Counts[0], 0);
}

// With width 1, dx of -1, 0 and 1 all reach the same cell. Each end therefore counts the middle
// three times and is born, while the middle counts itself twice and survives at age 2. Then all
// three count 8 and die.
TEST_F(GenerationTest, OneColumnOfThree) {
  Load(1, 3, {{1, 2}});
  NextGeneration();
  EXPECT_EQ(Grid(Cells), (std::vector<std::uint8_t>{1, 2, 1}));
  EXPECT_EQ(Grid(Counts), (std::vector<std::uint8_t>{8, 8, 8}));
  NextGeneration();
  EXPECT_EQ(Grid(Cells), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST_F(GenerationTest, TwoByTwoWorlds) {
  Load(2, 2, {{1, 1}, {2, 1}, {1, 2}, {2, 2}});
  NextGeneration();
  EXPECT_EQ(Grid(Cells), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  // Each live cell counts the other twice and survives. Each dead cell counts 6, so the row below
  // stays empty while the ages grow.
  Load(2, 2, {{1, 1}, {2, 1}});
  for (int step = 1; step <= 3; ++step) {
    NextGeneration();
    EXPECT_EQ(Grid(Cells), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(step + 1),
                                                      static_cast<std::uint8_t>(step + 1), 0, 0}));
  }
}

// A world that repeats, stepped with nothing read: the world store's
// operations see the ages the step left behind, not the stale bytes.
TEST_F(GenerationTest, TheStoresOperationsSeeTheAgesTheStepLeftBehind) {
  // The two shapes share no neighbouring cell in a 10x9 world, even across the edges, so the
  // blinker keeps its period of two and the block stays put.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> blinker_and_block = {
      {2, 3}, {3, 3}, {4, 3}, {7, 6}, {8, 6}, {7, 7}, {8, 7}};
  // What an operation's grid holds: the ages, the live cells as 1s, or nothing alive.
  enum class Holds { Ages, Alive, Nothing };
  struct Operation {
    const char* name;
    Holds holds;
    std::function<std::vector<std::uint8_t>()> grid_seen;
  };
  const Operation operations[] = {
      {"CellAlive", Holds::Alive,
       [] {
         std::vector<std::uint8_t> alive;
         for (std::uint16_t y = 1; y <= WorldHeight; ++y)
           for (std::uint16_t x = 1; x <= WorldWidth; ++x)
             alive.push_back(CellAlive(x, y) ? 1 : 0);
         return alive;
       }},
      {"CopyGrid", Holds::Ages,
       [] {
         // NextCounts is only a destination here. The later check of Counts must still hold after
         // it has been overwritten.
         CopyGrid(Cells, NextCounts);
         return std::vector<std::uint8_t>(NextCounts, NextCounts + GridSize);
       }},
      {"RecountNeighbours", Holds::Ages,
       [] {
         // Cells is read raw afterwards, so the recount itself must have written the current ages.
         RecountNeighbours();
         return std::vector<std::uint8_t>(Cells, Cells + GridSize);
       }},
      {"ClearWorld", Holds::Nothing,
       [] {
         ClearWorld();
         return std::vector<std::uint8_t>(Cells, Cells + GridSize);
       }},
  };
  // 11 and 12 end in the blinker's two opposite phases; 300 takes the block and the blinker's
  // centre past the age cap.
  for (int steps : {11, 12, 300}) {
    ModelWorld model{10, 9, std::vector<std::uint8_t>(90, 0)};
    for (auto [x, y] : blinker_and_block)
      model.ages[static_cast<std::size_t>((y - 1) * 10 + (x - 1))] = 1;
    for (int step = 0; step < steps; ++step)
      model.Step();
    for (const Operation& operation : operations) {
      // Each operation gets a freshly stepped world, since ClearWorld destroys it and any earlier
      // read could refresh the stale bytes.
      Load(10, 9, blinker_and_block);
      for (int step = 0; step < steps; ++step)
        NextGeneration();
      ModelWorld expected = model;
      for (std::uint8_t& age : expected.ages) {
        if (operation.holds == Holds::Alive) age = age != 0 ? 1 : 0;
        if (operation.holds == Holds::Nothing) age = 0;
      }
      // The operation has to run before Grid, whose refresh would hide a stale read.
      EXPECT_EQ(operation.grid_seen(), expected.ages) << operation.name << " after " << steps;
      EXPECT_EQ(Grid(Counts), expected.Counts()) << operation.name << " after " << steps;
    }
  }
}

// The centre has two live neighbours in both phases and keeps ageing. The ends die and are born
// again at age 1.
TEST_F(GenerationTest, BlinkerOscillatesAndItsCentreAges) {
  Load(5, 5, {{2, 3}, {3, 3}, {4, 3}});
  NextGeneration();
  EXPECT_EQ(Age(3, 2), 1);
  EXPECT_EQ(Age(3, 3), 2);
  EXPECT_EQ(Age(3, 4), 1);
  EXPECT_EQ(Age(2, 3), 0);
  NextGeneration();
  EXPECT_EQ(Age(2, 3), 1);
  EXPECT_EQ(Age(3, 3), 3);
  EXPECT_EQ(Age(4, 3), 1);
  EXPECT_EQ(Age(3, 2), 0);
}

TEST_F(GenerationTest, BlockAgesUpTo255AndStays) {
  Load(4, 4, {{2, 2}, {3, 2}, {2, 3}, {3, 3}});
  // Age 1 plus 253 steps gives 254, one short of the cap.
  for (int step = 0; step < 253; ++step)
    NextGeneration();
  EXPECT_EQ(Age(2, 2), 254);
  NextGeneration();
  EXPECT_EQ(Age(2, 2), 255);
  for (int step = 0; step < 10; ++step)
    NextGeneration();
  EXPECT_EQ(Age(3, 3), 255);
  EXPECT_EQ(Age(1, 1), 0);
}

TEST_F(GenerationTest, AnOldCellDiesLikeAnyOther) {
  Load(5, 5, {{3, 3}, {4, 3}});
  // Only the age changes, not whether the cell is alive, so the counts from Load remain correct.
  // Its single neighbour is too few to survive on.
  Cells[CellIndex(3, 3)] = 255;
  NextGeneration();
  EXPECT_EQ(Age(3, 3), 0);
  EXPECT_EQ(Grid(Counts), std::vector<std::uint8_t>(25, 0));
}

TEST_F(GenerationTest, GenerationWrapsToTheSmallestValue) {
  Load(3, 3, {});
  Generation = 2147483647;
  NextGeneration();
  // The minimum is written as a subtraction because 2147483648 does not fit a 32-bit int. Overflow
  // of a signed int is undefined in C++, so a plain increment would not guarantee this result.
  EXPECT_EQ(Generation, -2147483647 - 1);
}

}  // namespace
}  // namespace quorvin
