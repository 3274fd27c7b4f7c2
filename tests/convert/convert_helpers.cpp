/*
 * Draws patterns and worlds as rows of text, builds repeatable random worlds, and moves worlds
 * into and out of the world store. The store is global state, so LoadIntoStore must run before
 * StoreCells or StorePopulation has that world to read. Both of these bring the ages up to date
 * before they look at Cells.
 */
#include "convert_helpers.h"

#include <gtest/gtest.h>

#include <random>

#include "world/world.h"

namespace quorvin {

std::vector<std::string> Picture(const Pattern& pattern) {
  std::vector<std::string> rows(pattern.height, std::string(pattern.width, '.'));
  for (const CellPos& cell : pattern.cells) {
    // Pattern coordinates can be negative, so the box corner is subtracted before the cast: with
    // top -1, a cell at y 1 lands in row 2.
    rows[static_cast<std::size_t>(cell.y - pattern.top)]
        [static_cast<std::size_t>(cell.x - pattern.left)] = 'O';
  }
  return rows;
}

std::vector<std::string> Picture(const WorldImage& world) {
  std::vector<std::string> rows(world.height, std::string(world.width, '.'));
  for (std::uint16_t y = 1; y <= world.height; ++y) {
    for (std::uint16_t x = 1; x <= world.width; ++x) {
      if (world.Alive(x, y)) rows[y - 1u][x - 1u] = 'O';
    }
  }
  return rows;
}

WorldImage RandomWorld(std::uint16_t width, std::uint16_t height, std::uint32_t seed) {
  std::mt19937 random(seed);
  WorldImage world;
  world.width = width;
  world.height = height;
  // Densities from empty to full, so that long runs and empty rows both occur.
  const double density = std::uniform_real_distribution<double>(0.0, 1.0)(random);
  std::bernoulli_distribution alive(density);
  // Widening width first makes the product a std::size_t; 65535 by 65535 would overflow int.
  world.live.resize(std::size_t{width} * height);
  for (auto& cell : world.live)
    cell = alive(random) ? 1 : 0;
  world.generation = static_cast<std::int32_t>(random());
  world.step_delay = static_cast<std::uint16_t>(random());
  world.style = static_cast<DrawStyle>(random() % 3);
  return world;
}

void LoadIntoStore(const WorldImage& world) {
  ResetWorldState();
  // ASSERT_TRUE needs a void function and leaves only this one; the calling test runs on.
  ASSERT_TRUE(AllocWorld(world.width, world.height));
  for (std::uint16_t y = 1; y <= world.height; ++y) {
    for (std::uint16_t x = 1; x <= world.width; ++x) {
      if (world.Alive(x, y)) SetCell(x, y);
    }
  }
  Generation = world.generation;
  RecountNeighbours();
}

std::vector<std::uint8_t> StoreCells() {
  std::vector<std::uint8_t> cells(GridSize);
  BringAgesUpToDate();
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = Cells[i] != 0 ? 1 : 0;
  return cells;
}

std::size_t StorePopulation() {
  std::size_t population = 0;
  BringAgesUpToDate();
  for (std::size_t i = 0; i < GridSize; ++i)
    population += Cells[i] != 0;
  return population;
}

}  // namespace quorvin
