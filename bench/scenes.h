// The worlds the benchmarks measure, each kept in the state where its
// measured run starts.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "world/generation.h"
#include "world/world.h"

namespace quorvin {

struct Scene {
  std::string name;   // benchmark name
  std::string label;  // world in the table
  std::uint16_t w, h;
  std::vector<std::uint8_t> cells;
  std::vector<std::uint8_t> counts;
  std::int32_t generation;
};

// Every cell alive or dead at random, the same cells for the same seed. The
// soup most benchmarks share has the default seed.
inline void Soup(std::uint32_t seed = 12345) {
  std::mt19937 random(seed);
  for (std::uint16_t i = 0; i < GridSize; ++i)
    Cells[i] = random() & 1;
}

// Allocates a world, fills its cells, recounts, runs `settle` generations
// and keeps the result.
template <typename Fill>
Scene Prepare(std::string name, std::string label, std::uint16_t w, std::uint16_t h, Fill fill,
              int settle = 0) {
  FreeWorld();
  AllocWorld(w, h);
  Generation = 0;
  fill();
  RecountNeighbours();
  for (int step = 0; step < settle; ++step)
    NextGeneration();
  BringCountsUpToDate();
  Scene scene{std::move(name),
              std::move(label),
              w,
              h,
              {Cells, Cells + GridSize},
              {Counts, Counts + GridSize},
              Generation};
  FreeWorld();
  return scene;
}

// The young soup most benchmarks share (255 x 256, the default seed, from
// generation 0), and its ash: the same soup 10000 generations on.
inline Scene YoungSoup(std::string name, std::string label) {
  return Prepare(std::move(name), std::move(label), 255, 256, [] { Soup(); });
}
inline Scene SoupAsh(std::string name, std::string label) {
  return Prepare(std::move(name), std::move(label), 255, 256, [] { Soup(); }, 10000);
}

// Puts the scene's cells, counts and generation back into a world of its
// size (the grids written directly, after the counts the last steps left
// behind are brought up to date).
inline void RestoreScene(const Scene& scene) {
  BringCountsUpToDate();
  std::memcpy(Cells, scene.cells.data(), GridSize);
  std::memcpy(Counts, scene.counts.data(), GridSize);
  Generation = scene.generation;
}

}  // namespace quorvin
