/*
 * Computes one generation straight from the grids: births and deaths are decided from Counts while
 * their effects go into NextCounts, so cells visited later still see the old neighbour counts.
 */
#include "world/reference_step.h"

#include <cstdint>

#include "world/world.h"

namespace quorvin {

void ReferenceNextGeneration() {
  // Besides copying, this brings Counts and Cells up to date, which the direct reads below rely
  // on.
  CopyGrid(Counts, NextCounts);
  for (std::uint16_t x = 1; x <= WorldWidth; ++x) {
    for (std::uint16_t y = 1; y <= WorldHeight; ++y) {
      const std::uint16_t index = CellIndex(x, y);
      const std::uint8_t count = Counts[index];
      const std::uint8_t age = Cells[index];
      if ((count == 2 && age != 0) || count == 3) {
        if (age < MaxAge) {
          Cells[index] = static_cast<std::uint8_t>(age + 1);
          if (age == 0) AddToNeighbours(NextCounts, x, y, 1);  // born
        }
      } else if (age != 0) {
        Cells[index] = 0;
        AddToNeighbours(NextCounts, x, y, 255);  // dies: one fewer for each neighbour
      }
    }
  }
  CopyGrid(NextCounts, Counts);
  Generation = static_cast<std::int32_t>(static_cast<std::uint32_t>(Generation) + 1u);
}

}  // namespace quorvin
