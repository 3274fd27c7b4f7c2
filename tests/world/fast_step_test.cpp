// The generation step against the plain cell-by-cell step: from the same
// world, both must leave the same bytes in Cells and Counts and the same
// Generation, on every shape from 1 x 1 up, and on worlds built to take each
// shortcut of the fast step. Most cases compare step by step, reading Counts
// after each; the long runs compare the ages after every step and Counts
// only at the end, as the program runs, where the fast step takes the
// shortcuts that last over many steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

// A fingerprint of the ages (FNV-1a).
// Brought up to date first, as every reader of them after a step does.
std::uint64_t AgesFingerprint() {
  BringAgesUpToDate();
  std::uint64_t hash = 14695981039346656037u;
  for (std::uint16_t i = 0; i < GridSize; ++i)
    hash = (hash ^ Cells[i]) * 1099511628211u;
  return hash;
}

// What runs after every step of a long run, both ways alike: told the step's
// number and whether the fast step is running.
using BetweenSteps = std::function<void(int step, bool fast)>;

// Steps the world `steps` times with the reference, keeping a fingerprint of
// the ages after every step, then as many times from the same start with
// NextGeneration, looking only at Cells on the way, after every
// `ages_read_every`-th step (the fast step may leave the ages behind
// meanwhile): the ages must match there, and Counts, Cells and Generation
// when Counts is brought up to date at the end. The world is left at the
// fast step's result.
::testing::AssertionResult RunsAlike(int steps, const BetweenSteps& between = nullptr,
                                     int ages_read_every = 1) {
  const Snapshot start = Take();
  std::vector<std::uint64_t> ages;
  for (int step = 0; step < steps; ++step) {
    ReferenceNextGeneration();
    if (between) between(step, false);
    ages.push_back(AgesFingerprint());
  }
  const Snapshot expected = Take();
  Restore(start);
  for (int step = 0; step < steps; ++step) {
    NextGeneration();
    if (between) between(step, true);
    if ((step + 1) % ages_read_every != 0) continue;
    if (AgesFingerprint() != ages[static_cast<std::size_t>(step)]) {
      return ::testing::AssertionFailure() << "ages differ after step " << step;
    }
  }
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
  return ::testing::AssertionSuccess();
}

std::string KernelName(const ::testing::TestParamInfo<StepKernels>& info);

// The kernel sets this processor runs.
std::vector<StepKernels> KernelSetsHere() {
  std::vector<StepKernels> sets;
  for (StepKernels kernels : {StepKernels::Portable, StepKernels::Ssse3, StepKernels::Avx2}) {
    if (StepKernelsSupported(kernels)) sets.push_back(kernels);
  }
  return sets;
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

// Long runs, on the shapes of the program's own worlds and on the narrow ones
// where neighbour offsets coincide (a world one cell wide is stepped as one
// as wide and one high): soups that turn into ash that repeats every two
// generations, with ages that reach MaxAge on the way.
TEST_P(FastStepTest, LongRunsWithoutReadingCounts) {
  struct Run {
    int w, h, percent, steps;
  };
  const Run runs[] = {{255, 256, 40, 1200}, {100, 80, 40, 3000}, {64, 64, 50, 2000},
                      {129, 33, 35, 1500},  {65, 40, 45, 1500},  {37, 5, 40, 1000},
                      {300, 200, 30, 300},  {1, 4000, 50, 500},  {4000, 1, 50, 500},
                      {1, 1, 100, 20},      {1, 2, 100, 20},     {2, 1, 100, 20},
                      {2, 2, 50, 300},      {3, 3, 50, 300},     {1, 7, 50, 300},
                      {2, 150, 40, 400},    {150, 2, 40, 400},   {3, 200, 40, 400}};
  for (const Run& run : runs) {
    NewWorld(run.w, run.h);
    Scatter(run.percent);
    EXPECT_TRUE(RunsAlike(run.steps)) << run.w << "x" << run.h;
  }
}

// Worlds that repeat every two generations from the start, or stand still:
// the step only ages what it listed two steps before, and now and then works
// the rule out again; blinkers' middles and blocks grow to MaxAge meanwhile.
TEST_P(FastStepTest, WorldsThatRepeat) {
  const std::pair<int, int> blinker[] = {{0, 0}, {1, 0}, {2, 0}};
  const std::pair<int, int> block[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (auto [w, h] : {std::pair{255, 256}, std::pair{70, 31}, std::pair{5, 5}}) {
    NewWorld(w, h);
    for (int y = 1; y + 3 < h; y += 6) {
      for (int x = 1; x + 3 < w; x += 7) {
        const bool blinks = (x + y) % 2 == 0;
        for (auto [dx, dy] : blinks ? std::vector(std::begin(blinker), std::end(blinker))
                                    : std::vector(std::begin(block), std::end(block))) {
          SetCell(static_cast<std::uint16_t>(x + dx), static_cast<std::uint16_t>(y + dy));
        }
      }
    }
    RecountNeighbours();
    EXPECT_TRUE(RunsAlike(700)) << w << "x" << h;
  }
  NewWorld(40, 30);
  EXPECT_TRUE(RunsAlike(300)) << "empty";
}

// A repeating world's ages left behind for a while: read after every
// `gap` steps, across MaxAge and beyond, with the world edited or the
// kernels changed in between, unread.
TEST_P(FastStepTest, AgesLeftBehindWhileTheWorldRepeats) {
  const std::vector<std::pair<int, int>> blinker = {{0, 0}, {1, 0}, {2, 0}};
  const std::vector<std::pair<int, int>> block = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const auto blinkers_and_blocks = [&](int w, int h) {
    for (int y = 2; y + 3 < h; y += 5) {
      for (int x = 2; x + 3 < w; x += 6) {
        for (auto [dx, dy] : (x + y) % 3 == 0 ? block : blinker)
          SetCell(static_cast<std::uint16_t>(x + dx), static_cast<std::uint16_t>(y + dy));
      }
    }
    RecountNeighbours();
  };
  for (int gap : {2, 3, 7, 254, 255, 256, 1000}) {
    NewWorld(70, 31);
    blinkers_and_blocks(70, 31);
    EXPECT_TRUE(RunsAlike(1000, nullptr, gap)) << "blinkers and blocks, gap " << gap;
    // A soup on its way to ash, and then the ash.
    NewWorld(64, 48);
    Scatter(40);
    EXPECT_TRUE(RunsAlike(1500, nullptr, gap)) << "soup, gap " << gap;
  }
  // An edit made through the world store's operations, and kernels changed,
  // with the ages behind.
  const std::vector<StepKernels> sets = KernelSetsHere();
  NewWorld(70, 31);
  blinkers_and_blocks(70, 31);
  int changes = 0;
  const auto edit_and_change = [&](int step, bool fast) {
    if (step % 150 == 100) {
      SetCell(static_cast<std::uint16_t>(step % 67 + 1), 30);
      RecountNeighbours();
    }
    if (fast && step % 60 == 45)
      ActiveStepKernels = sets[static_cast<std::size_t>(++changes) % sets.size()];
  };
  EXPECT_TRUE(RunsAlike(900, edit_and_change, 40)) << "edited and kernels changed";
}

// Words worked out beside words copied from two generations before: still
// lifes and blinkers in every word, and gliders flying across the words'
// edges and the torus' edges, on widths whose rows end anywhere in a word.
TEST_P(FastStepTest, WordsBesideMovingOnes) {
  const std::pair<int, int> glider[] = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  const std::pair<int, int> block[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int w : {63, 64, 65, 127, 128, 129, 191, 255}) {
    NewWorld(w, 40);
    for (int x = 3; x + 2 < w; x += 16)
      for (auto [dx, dy] : block)
        SetCell(static_cast<std::uint16_t>(x + dx), static_cast<std::uint16_t>(20 + dy));
    for (int g = 0; g < 4; ++g) {
      for (auto [dx, dy] : glider) {
        SetCell(static_cast<std::uint16_t>((60 * g + w - 4 + dx) % w + 1),
                static_cast<std::uint16_t>((9 * g + 35 + dy) % 40 + 1));
      }
    }
    RecountNeighbours();
    EXPECT_TRUE(RunsAlike(400)) << w << " wide";
  }
}

// A glider in a world that otherwise blinks or stands still, flying one way
// or the other, from every row of a block of four rows: the words around the
// glider are worked out, the others copied from two generations before,
// with the glider's changes at each row of a block.
TEST_P(FastStepTest, GlidersFromEveryRowOfABlock) {
  struct Glider {
    const char* way;
    std::vector<std::pair<int, int>> cells;
  };
  const std::vector<Glider> gliders = {
      {"down and right", {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
      {"up and left", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 2}}},
  };
  const std::pair<int, int> block[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const Glider& glider : gliders) {
    for (int row = 1; row <= 8; ++row) {
      SCOPED_TRACE(std::string("glider flying ") + glider.way + " from row " +
                   std::to_string(row + 16));
      NewWorld(130, 48);
      for (auto [dx, dy] : glider.cells)
        SetCell(static_cast<std::uint16_t>(60 + dx), static_cast<std::uint16_t>(row + 16 + dy));
      // A still life and a blinker away from the glider's path, in every word.
      for (int x : {5, 70, 120}) {
        for (auto [dx, dy] : block)
          SetCell(static_cast<std::uint16_t>(x + dx), static_cast<std::uint16_t>(4 + dy));
        for (int dx = 0; dx < 3; ++dx)
          SetCell(static_cast<std::uint16_t>(x + 5 + dx), 40);
      }
      RecountNeighbours();
      EXPECT_TRUE(RunsAlike(120));
    }
  }
}

// Counts brought up to date late: cells changed by hand after many steps
// leave Counts at the counts of the last step, as the store's operations
// promise, and steps taken from those stale counts go as the plain step goes.
TEST_P(FastStepTest, EditsAfterManyStepsKeepTheCountsOfTheLastStep) {
  for (auto [w, h] : {std::pair{255, 256}, std::pair{40, 30}, std::pair{1, 300}, std::pair{2, 2}}) {
    NewWorld(w, h);
    Scatter(40);
    const auto edit = [width = w, height = h](int step, bool) {
      if (step % 50 != 49) return;
      const auto x = static_cast<std::uint16_t>(step * 7 % width + 1);
      const auto y = static_cast<std::uint16_t>(step * 3 % height + 1);
      if (step % 100 == 49) {
        SetCell(x, y);
      } else {
        KillCell(x, y);
      }
      if (step % 200 == 199) RecountNeighbours();
    };
    EXPECT_TRUE(RunsAlike(600, edit)) << w << "x" << h;
    // And the stale counts read right after the edit, step by step.
    Compare(10, std::to_string(w) + "x" + std::to_string(h) + " after the edits");
  }
}

// The kernels changed between steps, repeating or not: the step's own form
// of the world is the same for all, its lists are not.
TEST_P(FastStepTest, KernelsChangedBetweenSteps) {
  const std::vector<StepKernels> sets = KernelSetsHere();
  // After long enough for a world to be taken to repeat, and in quick
  // succession, in the middle of the two quiet steps after which it is.
  int changes = 0;
  const auto change = [&](int step, bool fast) {
    if (fast && (step % 40 == 20 || step % 97 < 2 || step % 89 < 3))
      ActiveStepKernels = sets[static_cast<std::size_t>(++changes) % sets.size()];
  };
  const std::pair<int, int> blinker[] = {{0, 0}, {1, 0}, {2, 0}};
  for (auto [w, h] : {std::pair{100, 80}, std::pair{1, 500}, std::pair{70, 31}}) {
    NewWorld(w, h);
    Scatter(40);
    if (w == 70) {
      // Blinkers only: the world repeats from the start.
      std::fill(Cells, Cells + GridSize, 0);
      for (int y = 2; y < h; y += 5)
        for (int x = 2; x + 2 < w; x += 6)
          for (auto [dx, dy] : blinker)
            SetCell(static_cast<std::uint16_t>(x + dx), static_cast<std::uint16_t>(y + dy));
      RecountNeighbours();
    }
    EXPECT_TRUE(RunsAlike(2500, change)) << w << "x" << h;
  }
}

// The kernels changed once a world is taken to repeat, and between the two
// quiet steps after which it is: each set lists the chunks to age in its
// own form.
TEST_P(FastStepTest, KernelsChangedWhileTheWorldRepeats) {
  const std::pair<int, int> blinker[] = {{0, 0}, {1, 0}, {2, 0}};
  for (StepKernels other : {StepKernels::Portable, StepKernels::Ssse3, StepKernels::Avx2}) {
    if (other == GetParam() || !StepKernelsSupported(other)) continue;
    // {step after which to change, kernels to change to}
    const std::vector<std::vector<std::pair<int, StepKernels>>> plans = {
        {{20, other}}, {{20, other}, {21, GetParam()}}, {{20, other}, {22, GetParam()}}};
    for (const auto& plan : plans) {
      NewWorld(70, 31);
      for (int y = 2; y < 31; y += 5)
        for (int x = 2; x + 2 < 70; x += 6)
          for (auto [dx, dy] : blinker)
            SetCell(static_cast<std::uint16_t>(x + dx), static_cast<std::uint16_t>(y + dy));
      RecountNeighbours();
      const auto change = [&](int step, bool fast) {
        for (auto [at, kernels] : plan) {
          if (fast && step == at) ActiveStepKernels = kernels;
        }
      };
      EXPECT_TRUE(RunsAlike(40, change))
          << KernelName(::testing::TestParamInfo<StepKernels>(other, 0)) << ", " << plan.size()
          << " changes";
    }
  }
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
