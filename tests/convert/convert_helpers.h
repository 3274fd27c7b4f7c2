// Helpers shared by the converter's tests: patterns as pictures, and worlds
// run by the world store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/pattern.h"
#include "convert/placement.h"

namespace quorvin {

// The pattern's box as rows of '.' and 'O', top row first.
std::vector<std::string> Picture(const Pattern& pattern);

// The world's live cells as rows of '.' and 'O'.
std::vector<std::string> Picture(const WorldImage& world);

// A world of the given size and settings with random live cells.
WorldImage RandomWorld(std::uint16_t width, std::uint16_t height, std::uint32_t seed);

// Puts `world` into the world store (fresh), ready for NextGeneration.
void LoadIntoStore(const WorldImage& world);
// The live cells of the world store, row by row as in WorldImage::live.
std::vector<std::uint8_t> StoreCells();
std::size_t StorePopulation();

}  // namespace quorvin
