// Well-known patterns, converted into worlds and run by the world store: their
// periods, motion and populations are known facts about Life.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/pattern_read.h"
#include "convert/placement.h"
#include "convert/world_io.h"
#include "convert_helpers.h"
#include "world/generation.h"
#include "world/world.h"

namespace quorvin {
namespace {

constexpr const char* Glider = "#N Glider\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n";
constexpr const char* Blinker = "#N Blinker\nx = 3, y = 1, rule = B3/S23\n3o!\n";
constexpr const char* Pulsar =
    "#N Pulsar\nx = 13, y = 13, rule = B3/S23\n"
    "2b3o3b3o2$o4bobo4bo$o4bobo4bo$o4bobo4bo$2b3o3b3o2$2b3o3b3o$o4bobo4bo$\n"
    "o4bobo4bo$o4bobo4bo2$2b3o3b3o!\n";
constexpr const char* GosperGun =
    "#N Gosper glider gun\nx = 36, y = 9, rule = B3/S23\n"
    "24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4b\n"
    "obo$10bo5bo7bo$11bo3bo$12b2o!\n";

class KnownPatterns : public ::testing::Test {
 protected:
  void SetUp() override { ResetWorldState(); }
  void TearDown() override { ResetWorldState(); }

  // The pattern converted to a world file, read back as the program reads
  // it, and put into the world store.
  void Load(const char* rle, WorldSize size) {
    const WorldImage world = ParseWorldFile(
        FormatWorldFile(PlacePattern(ReadPattern(rle), {.size = size, .margin = {}})));
    LoadIntoStore(world);
  }

  void Run(int generations) {
    for (int i = 0; i < generations; ++i)
      NextGeneration();
  }
};

TEST_F(KnownPatterns, GliderMovesOneCellDownAndRightEveryFourGenerations) {
  Load(Glider, {16, 12});
  std::vector<std::uint8_t> expected = StoreCells();
  for (int period = 1; period <= 20; ++period) {  // far enough to wrap round both ways
    Run(4);
    std::vector<std::uint8_t> moved(expected.size());
    for (std::uint16_t y = 1; y <= 12; ++y) {
      for (std::uint16_t x = 1; x <= 16; ++x) {
        const std::uint16_t to_x = x % 16 + 1;
        const std::uint16_t to_y = y % 12 + 1;
        moved[(to_y - 1u) * 16u + (to_x - 1u)] = expected[(y - 1u) * 16u + (x - 1u)];
      }
    }
    expected = moved;
    ASSERT_EQ(StoreCells(), expected) << "after " << 4 * period << " generations";
    ASSERT_EQ(StorePopulation(), 5u);
  }
}

TEST_F(KnownPatterns, BlinkerHasPeriodTwo) {
  Load(Blinker, {5, 5});
  const std::vector<std::uint8_t> start = StoreCells();
  for (int period = 0; period < 5; ++period) {
    Run(1);
    ASSERT_NE(StoreCells(), start);
    ASSERT_EQ(StorePopulation(), 3u);
    Run(1);
    ASSERT_EQ(StoreCells(), start);
  }
}

TEST_F(KnownPatterns, PulsarRunsThroughPopulations48And56And72) {
  Load(Pulsar, {25, 25});
  const std::vector<std::uint8_t> start = StoreCells();
  for (int period = 0; period < 4; ++period) {
    ASSERT_EQ(StorePopulation(), 48u);
    Run(1);
    ASSERT_EQ(StorePopulation(), 56u);
    Run(1);
    ASSERT_EQ(StorePopulation(), 72u);
    Run(1);
    ASSERT_EQ(StoreCells(), start);
  }
}

TEST_F(KnownPatterns, GosperGunAddsAGliderEveryThirtyGenerations) {
  Load(GosperGun, {300, 200});
  EXPECT_EQ(StorePopulation(), 36u);
  // The gliders leave down and to the right; in this world the first of them
  // wraps round and comes back to the gun only after several hundred
  // generations, so ten periods see nothing but the gun and its gliders.
  Run(30);
  std::size_t population = StorePopulation();
  for (int period = 2; period <= 10; ++period) {
    Run(30);
    const std::size_t next = StorePopulation();
    EXPECT_EQ(next, population + 5) << "period " << period;
    population = next;
  }
  EXPECT_EQ(Generation, 300);
}

}  // namespace
}  // namespace quorvin
