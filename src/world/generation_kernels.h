// Inside the generation step: what the rule pass leaves behind, and the sets
// of kernels (portable, SSE2, AVX2) that do the whole-grid work.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/kernel_target.h"
#include "world/world.h"

namespace quorvin::step {

// Cells born or died in the last step. It only steers how the next step
// records its changes, never what they are; ResetWorldState sets it to 0.
extern std::uint32_t LastStepChanges;

// Where the rule pass leaves the cells that were born or died.
struct ChangeRecord {
  std::uint16_t* list;     // positions, in rising order, while `grid` is null
  std::uint32_t listed;    // entries in `list`
  std::uint32_t capacity;  // beyond this many, the changes go into a grid instead
  std::uint8_t* grid;      // 0, 1 or 255 for every cell once the record switched to it
};

// Adds the changes of one block of cells (mask bit k for cell start + k) to
// the list.
inline void ListChanges(ChangeRecord& record, std::uint32_t start, std::uint64_t mask) {
  while (mask != 0) {
    record.list[record.listed++] = static_cast<std::uint16_t>(start + std::countr_zero(mask));
    mask &= mask - 1;
  }
}

// Moves the record from its list to `grid` once the list has grown past its
// capacity. Cells before `end` have their new ages, so their changes can be
// rebuilt from the list: a new age of 1 is a birth, 0 a death.
inline void SwitchToGridIfFull(ChangeRecord& record, std::uint32_t end, std::uint8_t* grid) {
  if (record.listed <= record.capacity) return;
  record.grid = grid;
  std::memset(grid, 0, end);
  for (std::uint32_t k = 0; k < record.listed; ++k) {
    const std::uint16_t position = record.list[k];
    grid[position] = Cells[position] != 0 ? 1 : 255;
  }
}

// One set of kernels, all working on the world's grids.
struct KernelSet {
  // The rule over every cell, with the changes listed (or put in `grid` when
  // they are too many for the list).
  void (*rule_listing)(ChangeRecord& record, std::uint8_t* grid);
  // The rule over every cell, with the changes put in `grid`; returns how many there were.
  std::uint32_t (*rule_to_grid)(std::uint8_t* grid);
  // Adds to every count the changes at its eight neighbour offsets.
  void (*apply_grid)(const std::uint8_t* grid);
};

namespace portable {
extern const KernelSet Kernels;
}
#if defined(QUORVIN_HAS_128_BIT_KERNELS)
namespace sse2 {
extern const KernelSet Kernels;
}
#endif
#if defined(QUORVIN_HAS_256_BIT_KERNELS)
namespace avx2 {
extern const KernelSet Kernels;
}
#endif

}  // namespace quorvin::step
