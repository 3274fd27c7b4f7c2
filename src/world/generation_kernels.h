// Inside the generation step: the world as the step keeps it between
// generations (one bit a cell), and the kernels (portable, SSE2, AVX2) that
// do the whole-grid work.
#pragma once

#include <cstdint>

#include "platform/kernel_target.h"
#include "world/world.h"

namespace quorvin::step {

// The live cells of a generation, and the cells among them younger than
// MaxAge, one bit a cell. A row of the world is `words` 64-bit words (cell x
// of the row, from 0, is bit x % 64 of word x / 64; the bits past the row's
// end are 0). Each word column is kept top to bottom, `stride` words long:
// entry y (1..h) is row y, entry 0 a copy of row h and entry h + 1 a copy of
// row 1 (the rows above and below across the edge of the torus), and the
// entries after it give room for a kernel's last block of rows to run past
// the bottom (StepPlaneStride in world.h). So word i of row y is
// plane[i * stride + y].
struct Planes {
  std::uint64_t* alive;  // the current generation's live cells
  std::uint64_t* next;   // room for the next generation's
  std::uint64_t* young;  // live cells of an age below MaxAge (rows 1..h only)
  std::uint32_t words;
  std::uint32_t stride;
};

// Makes the step take the world over from the grids at its next run: Counts
// was rewritten, or the world replaced.
void ForgetPlanes();

// What a step found.
struct StepOutcome {
  bool changed;  // some cell was born or died
  bool young;    // some live cell is younger than MaxAge
};

// The kernels of each instruction set, called by name (not through pointers,
// so that the browser build's Asyncify sees they never wait):
//   LoadPlanes      alive and young from Cells, with the copied rows
//   CountsMatch     whether `counts` holds the neighbour counts of `alive`
//   WriteCounts     the neighbour counts of `alive` into `counts`
//   StepPlanes      the rule from `alive` into `next`, with the copied rows,
//                   the new ages into Cells and `young` brought up to date
#define QUORVIN_STEP_KERNELS_OF(set)                                      \
  namespace set {                                                         \
  void LoadPlanes(const Planes& planes);                                  \
  bool CountsMatch(const Planes& planes, const std::uint8_t* counts);     \
  void WriteCounts(const Planes& planes, std::uint8_t* counts);           \
  StepOutcome StepPlanes(const Planes& planes);                           \
  }
QUORVIN_STEP_KERNELS_OF(portable)
#if defined(QUORVIN_HAS_128_BIT_KERNELS)
QUORVIN_STEP_KERNELS_OF(sse2)
#endif
#if defined(QUORVIN_HAS_256_BIT_KERNELS)
QUORVIN_STEP_KERNELS_OF(avx2)
#endif
#undef QUORVIN_STEP_KERNELS_OF

}  // namespace quorvin::step
