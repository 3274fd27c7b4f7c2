// The generation step, done in two passes.
//
// The rule pass reads Cells and Counts as one array, a vector of cells at a
// time: the new age of a cell depends only on its own age and count, never on
// where it sits, so rows and wrapping play no part there. It writes the new
// ages and records which cells were born or died.
//
// The count pass then brings Counts up to date around those cells, adding 1
// (birth) or 255 (death) to the count of each of the eight neighbour offsets,
// as AddToNeighbours does. The additions are taken modulo 256 and commute, and
// no cell's outcome in the rule pass depends on them, so doing them after the
// whole rule pass gives the same bytes as doing them into NextCounts during
// it; NextCounts serves only as room for the step's own work.
//
// When few cells change, their positions go into a list and each change is
// applied on its own. When many change, the rule pass writes a grid of
// changes (0, 1 or 255 per cell) into NextCounts instead, and one branch-free
// pass over the rows adds each cell's eight neighbour changes. Which way to go
// is guessed from the step before; a list that overflows turns into the grid
// on the way. Both ways follow the eight offsets with the wrap rule of the
// torus, so a world one or two cells wide or high gets a cell's change once
// per offset that reaches it, as the neighbour counts require.
//
// The whole-grid passes are vector kernels (generation_kernels.inc, built
// portable, for SSE2 and for AVX2; the best the processor runs is used).
// Worlds of fewer than 64 cells take the rule cell by cell into the list.
#include "world/generation.h"

#include "platform/vector_kernels.h"
#include "world/generation_kernels.h"
#include "world/world.h"

namespace quorvin {

namespace step {
std::uint32_t LastStepChanges = 0;
}  // namespace step

namespace {

// The vector kernels, fastest first, and what each needs of the processor.
constexpr KernelsNeed<StepKernels> StepKernelNeeds[] = {
    {StepKernels::Avx2, InstructionSet::Avx2},
    {StepKernels::Sse2, InstructionSet::Sse2},
};

}  // namespace

StepKernels ActiveStepKernels = BestStepKernels();

namespace {

const step::KernelSet& Kernels(StepKernels kernels) {
#if defined(QUORVIN_HAS_256_BIT_KERNELS)
  if (kernels == StepKernels::Avx2) return step::avx2::Kernels;
#endif
#if defined(QUORVIN_HAS_128_BIT_KERNELS)
  if (kernels == StepKernels::Sse2) return step::sse2::Kernels;
#endif
  (void)kernels;
  return step::portable::Kernels;
}

// Applies listed changes one by one, each to the counts of its eight offsets.
void ApplyList(const std::uint16_t* list, std::uint32_t listed) {
  const std::uint32_t w = WorldWidth;
  const std::uint32_t last_row = GridSize - w;
  // Row of a position as (position * reciprocal) >> 32, exact for positions
  // and widths below 65536.
  const std::uint64_t reciprocal = ((std::uint64_t{1} << 32) + w - 1) / w;
  std::uint32_t row = 0;  // position of the first cell of the current row
  std::uint32_t row_end = w;
  std::uint8_t* above = Counts + last_row;
  std::uint8_t* here = Counts;
  std::uint8_t* below = Counts + (last_row == 0 ? 0 : w);
  for (std::uint32_t k = 0; k < listed; ++k) {
    const std::uint32_t position = list[k];
    if (position >= row_end) {
      row = static_cast<std::uint32_t>((position * reciprocal) >> 32) * w;
      row_end = row + w;
      above = Counts + (row == 0 ? last_row : row - w);
      here = Counts + row;
      below = Counts + (row == last_row ? 0 : row + w);
    }
    const std::uint8_t delta = Cells[position] != 0 ? 1 : 255;
    const std::uint32_t x = position - row;
    const std::uint32_t left = x == 0 ? w - 1 : x - 1;
    const std::uint32_t right = x + 1 == w ? 0 : x + 1;
    above[left] = static_cast<std::uint8_t>(above[left] + delta);
    above[x] = static_cast<std::uint8_t>(above[x] + delta);
    above[right] = static_cast<std::uint8_t>(above[right] + delta);
    here[left] = static_cast<std::uint8_t>(here[left] + delta);
    here[right] = static_cast<std::uint8_t>(here[right] + delta);
    below[left] = static_cast<std::uint8_t>(below[left] + delta);
    below[x] = static_cast<std::uint8_t>(below[x] + delta);
    below[right] = static_cast<std::uint8_t>(below[right] + delta);
  }
}

// The rule cell by cell with the changes listed: for worlds too small for
// the kernels' blocks of 64 cells to pay.
std::uint32_t ListChangesOneByOne(std::uint16_t* list) {
  std::uint32_t listed = 0;
  for (std::uint32_t i = 0; i < GridSize; ++i) {
    const std::uint8_t age = Cells[i];
    const std::uint8_t count = Counts[i];
    if (count == 3 || (count == 2 && age != 0)) {
      if (age < MaxAge) Cells[i] = static_cast<std::uint8_t>(age + 1);
      if (age == 0) list[listed++] = static_cast<std::uint16_t>(i);
    } else if (age != 0) {
      Cells[i] = 0;
      list[listed++] = static_cast<std::uint16_t>(i);
    }
  }
  return listed;
}

}  // namespace

bool StepKernelsSupported(StepKernels kernels) {
  return KernelsRunHere<StepKernels>(kernels, StepKernelNeeds);
}

StepKernels BestStepKernels() {
  return FastestKernelsHere<StepKernels>(StepKernelNeeds, StepKernels::Portable);
}

void NextGeneration() {
  if (GridSize < 64) {
    auto* list = reinterpret_cast<std::uint16_t*>(StepScratch);
    ApplyList(list, ListChangesOneByOne(list));
    Generation = static_cast<std::int32_t>(static_cast<std::uint32_t>(Generation) + 1u);
    return;
  }
  const step::KernelSet& kernels = Kernels(ActiveStepKernels);
  // Applying the changes from the list pays until there is about one change
  // for every 64 cells (measured on young soups and their ash).
  const std::uint32_t many = GridSize / 64 + 8;
  if (step::LastStepChanges > many) {
    step::LastStepChanges = kernels.rule_to_grid(NextCounts);
    kernels.apply_grid(NextCounts);
  } else {
    step::ChangeRecord record{reinterpret_cast<std::uint16_t*>(StepScratch), 0, many, nullptr};
    kernels.rule_listing(record, NextCounts);
    if (record.grid != nullptr) {
      kernels.apply_grid(record.grid);
    } else {
      ApplyList(record.list, record.listed);
    }
    step::LastStepChanges = record.listed;
  }
  Generation = static_cast<std::int32_t>(static_cast<std::uint32_t>(Generation) + 1u);
}

}  // namespace quorvin
