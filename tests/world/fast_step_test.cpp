// The generation step against the plain cell-by-cell step: from the same
// world, both must leave the same bytes in Cells and Counts and the same
// Generation, on every shape from 1 x 1 up, and on worlds built to take each
// shortcut of the fast step.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "world/generation.h"
#include "world/reference_step.h"
#include "world/world.h"

namespace quorvin {
namespace {

struct Snapshot {
  std::vector<std::uint8_t> cells;
  std::vector<std::uint8_t> counts;
  std::int32_t generation;
};

// Counts brought up to date first, as every reader of it after a step does.
Snapshot Take() {
  BringCountsUpToDate();
  return {{Cells, Cells + GridSize}, {Counts, Counts + GridSize}, Generation};
}

void Restore(const Snapshot& snapshot) {
  std::copy(snapshot.cells.begin(), snapshot.cells.end(), Cells);
  std::copy(snapshot.counts.begin(), snapshot.counts.end(), Counts);
  Generation = snapshot.generation;
}

// Position of the first differing byte, for the failure message.
std::string FirstDifference(const std::vector<std::uint8_t>& expected,
                            const std::vector<std::uint8_t>& actual) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      return "at x " + std::to_string(i % WorldWidth + 1) + " y " +
             std::to_string(i / WorldWidth + 1) + ": expected " + std::to_string(expected[i]) +
             ", got " + std::to_string(actual[i]);
    }
  }
  return "";
}

// Steps the world once with the reference and once, from the same start, with
// NextGeneration; the world is left at the fast step's result.
::testing::AssertionResult StepsAlike() {
  const Snapshot start = Take();
  ReferenceNextGeneration();
  const Snapshot expected = Take();
  Restore(start);
  const std::vector<std::uint8_t> shown(Shown, Shown + GridSize);
  NextGeneration();
  const Snapshot actual = Take();
  if (actual.cells != expected.cells) {
    return ::testing::AssertionFailure()
           << "Cells " << FirstDifference(expected.cells, actual.cells);
  }
  if (actual.counts != expected.counts) {
    return ::testing::AssertionFailure()
           << "Counts " << FirstDifference(expected.counts, actual.counts);
  }
  if (actual.generation != expected.generation) {
    return ::testing::AssertionFailure() << "Generation " << actual.generation;
  }
  if (std::vector<std::uint8_t>(Shown, Shown + GridSize) != shown) {
    return ::testing::AssertionFailure() << "Shown changed";
  }
  return ::testing::AssertionSuccess();
}

// Every case runs once for each set of step kernels this processor can run.
class FastStepTest : public ::testing::TestWithParam<StepKernels> {
 protected:
  void SetUp() override {
    if (!StepKernelsSupported(GetParam())) GTEST_SKIP() << "this processor lacks these kernels";
    ResetWorldState();
  }
  void TearDown() override { ResetWorldState(); }

  void NewWorld(int w, int h) {
    ResetWorldState();
    ActiveStepKernels = GetParam();
    ASSERT_TRUE(AllocWorld(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)));
    // Shown carries a pattern so that a step writing into it is noticed.
    for (std::uint16_t i = 0; i < GridSize; ++i)
      Shown[i] = static_cast<std::uint8_t>(i * 7);
  }

  // Live cells of age 1 with the given chance in percent; counts rebuilt.
  void Scatter(int percent) {
    for (std::uint16_t i = 0; i < GridSize; ++i) {
      Cells[i] = static_cast<int>(random() % 100) < percent ? 1 : 0;
    }
    RecountNeighbours();
  }

  // Steps both ways `steps` times; every few steps, like the cell editor
  // does, some cells are changed by hand and the counts rebuilt.
  void Compare(int steps, const std::string& what, bool edit = false) {
    for (int step = 0; step < steps; ++step) {
      ASSERT_TRUE(StepsAlike()) << what << " step " << step;
      if (edit && step % 16 == 15) {
        for (int k = 0; k < 3; ++k) {
          const auto x = static_cast<std::uint16_t>(random() % WorldWidth + 1);
          const auto y = static_cast<std::uint16_t>(random() % WorldHeight + 1);
          if (k == 0)
            KillCell(x, y);
          else
            SetCell(x, y);
        }
        RecountNeighbours();
      }
    }
  }

  std::mt19937 random{20260601};
};

const int Densities[] = {5, 20, 35, 50, 65, 80, 95};

TEST_P(FastStepTest, EverySmallShape) {
  for (int w = 1; w <= 8; ++w) {
    for (int h = 1; h <= 8; ++h) {
      for (int density : Densities) {
        NewWorld(w, h);
        // Small worlds settle fast: a fresh soup every 10 steps.
        for (int round = 0; round < 4; ++round) {
          Scatter(density);
          Compare(10, std::to_string(w) + "x" + std::to_string(h) + " at " +
                          std::to_string(density) + "%");
        }
      }
    }
  }
}

// Shapes around the block sizes of the fast step (16 and 64 cells) and the
// narrow worlds where neighbour offsets coincide.
TEST_P(FastStepTest, AwkwardShapes) {
  const std::pair<int, int> shapes[] = {
      {15, 9},  {16, 9},  {17, 9},  {16, 1},  {33, 2},  {64, 3},  {65, 5},    {127, 4},
      {1, 300}, {2, 150}, {300, 1}, {150, 2}, {3, 200}, {200, 3}, {65527, 1}, {1, 65527}};
  for (auto [w, h] : shapes) {
    for (int density : {10, 50, 90}) {
      NewWorld(w, h);
      Scatter(density);
      Compare(w * h > 10000 ? 20 : 60,
              std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(density) + "%",
              true);
    }
  }
}

TEST_P(FastStepTest, LargestWorlds) {
  for (auto [w, h] : {std::pair{255, 256}, std::pair{253, 259}}) {
    for (int density : Densities) {
      NewWorld(w, h);
      Scatter(density);
      Compare(density == 50 ? 120 : 40,
              std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(density) + "%",
              true);
    }
  }
}

TEST_P(FastStepTest, EveryCellAtTheHighestAge) {
  // Everything alive and old: every count is 8 and every cell dies at once.
  NewWorld(100, 70);
  std::fill(Cells, Cells + GridSize, MaxAge);
  RecountNeighbours();
  Compare(3, "full world");

  // A settled soup whose survivors are all at 255 and stay there.
  NewWorld(253, 259);
  Scatter(50);
  for (int step = 0; step < 300; ++step)
    NextGeneration();
  for (std::uint16_t i = 0; i < GridSize; ++i) {
    if (Cells[i] != 0) Cells[i] = MaxAge;
  }
  Compare(30, "old ash");
}

TEST_P(FastStepTest, BlocksOfOldCellsStayAsTheyAre) {
  NewWorld(96, 40);
  for (std::uint16_t y = 2; y < 40; y += 4) {
    for (std::uint16_t x = 2; x < 96; x += 4) {
      for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        Cells[CellIndex(static_cast<std::uint16_t>(x + dx), static_cast<std::uint16_t>(y + dy))] =
            static_cast<std::uint8_t>(250 + (x + y) % 6);
      }
    }
  }
  RecountNeighbours();
  const std::vector<std::uint8_t> counts(Counts, Counts + GridSize);
  Compare(10, "blocks");
  EXPECT_EQ(std::vector<std::uint8_t>(Counts, Counts + GridSize), counts);
  EXPECT_EQ(Cells[CellIndex(2, 2)], MaxAge);
}

TEST_P(FastStepTest, LoneCellsOnTheWrapEdges) {
  // One live cell per row, in the first or last column, and whole first and
  // last rows of pairs: every change reaches across an edge of the torus.
  for (auto [w, h] : {std::pair{37, 20}, std::pair{255, 256}, std::pair{16, 16}, std::pair{3, 9}}) {
    NewWorld(w, h);
    for (int y = 1; y <= h; ++y) {
      const int x = y % 2 == 0 ? 1 : w;
      Cells[CellIndex(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))] = 1;
    }
    RecountNeighbours();
    Compare(12, std::to_string(w) + "x" + std::to_string(h) + " edge columns");

    NewWorld(w, h);
    for (int x = 1; x <= w; x += 3) {
      Cells[CellIndex(static_cast<std::uint16_t>(x), 1)] = 1;
      Cells[CellIndex(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(h))] = 1;
    }
    Cells[CellIndex(static_cast<std::uint16_t>(w), 1)] = 1;
    Cells[CellIndex(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h))] = 1;
    RecountNeighbours();
    Compare(12, std::to_string(w) + "x" + std::to_string(h) + " edge rows");
  }
}

TEST_P(FastStepTest, EveryDeadCellCountingThree) {
  // Counts that do not come from Cells (no world has them): every cell is
  // born at once and each birth adds to counts that were 3 already.
  for (auto [w, h] : {std::pair{255, 256}, std::pair{40, 30}, std::pair{5, 5}, std::pair{1, 7}}) {
    NewWorld(w, h);
    std::fill(Counts, Counts + GridSize, 3);
    ASSERT_TRUE(StepsAlike()) << w << "x" << h;
    EXPECT_EQ(Cells[0], 1);
    Compare(3, std::to_string(w) + "x" + std::to_string(h) + " after the births");
  }
}

TEST_P(FastStepTest, CountsOfAnyValue) {
  // Stale counts of every byte value: the step reads them as they are and
  // adds to them modulo 256, the same both ways.
  NewWorld(253, 259);
  for (std::uint16_t i = 0; i < GridSize; ++i) {
    Cells[i] = random() % 3 == 0 ? static_cast<std::uint8_t>(random() % 256) : 0;
    Counts[i] = static_cast<std::uint8_t>(random() % 256);
  }
  ASSERT_TRUE(StepsAlike());
  for (std::uint16_t i = 0; i < GridSize; ++i)
    Counts[i] = static_cast<std::uint8_t>(random() % 5);
  ASSERT_TRUE(StepsAlike());
}

TEST_P(FastStepTest, ManyChangesLateInTheWorld) {
  // Quiet at first and busy at the end, so that the step finds out late in the
  // pass that the changes are many.
  for (auto [w, h] : {std::pair{255, 256}, std::pair{64, 64}, std::pair{17, 100}}) {
    NewWorld(w, h);
    for (std::uint16_t i = GridSize / 2; i < GridSize; ++i)
      Cells[i] = random() % 2;
    RecountNeighbours();
    Compare(20, std::to_string(w) + "x" + std::to_string(h) + " busy end");
  }
}

TEST_P(FastStepTest, GlidersAndEmptySpace) {
  NewWorld(255, 256);
  const std::pair<int, int> glider[] = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  for (int g = 0; g < 10; ++g) {
    for (auto [dx, dy] : glider) {
      SetCell(static_cast<std::uint16_t>((10 + 24 * g + dx) % 255 + 1),
              static_cast<std::uint16_t>((10 + 24 * g + dy) % 256 + 1));
    }
  }
  RecountNeighbours();
  Compare(300, "gliders");
  int alive = 0;
  for (std::uint16_t i = 0; i < GridSize; ++i)
    alive += Cells[i] != 0;
  EXPECT_EQ(alive, 50);
  EXPECT_EQ(Generation, 300);
}

TEST_P(FastStepTest, GenerationWrapsRound) {
  NewWorld(20, 20);
  Generation = 2147483647;
  ASSERT_TRUE(StepsAlike());
  EXPECT_EQ(Generation, -2147483647 - 1);
}

std::string KernelName(const ::testing::TestParamInfo<StepKernels>& info) {
  switch (info.param) {
    case StepKernels::Portable:
      return "Portable";
    case StepKernels::Ssse3:
      return "Ssse3";
    case StepKernels::Avx2:
      return "Avx2";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Kernels, FastStepTest,
                         ::testing::Values(StepKernels::Portable, StepKernels::Ssse3,
                                           StepKernels::Avx2),
                         KernelName);

}  // namespace
}  // namespace quorvin
