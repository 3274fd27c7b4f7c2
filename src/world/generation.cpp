// The generation step.
//
// Between generations the step keeps the world in a form of its own: the
// live cells one bit a cell, and beside them the live cells younger than
// MaxAge (generation_kernels.h). The rule works on the bits: for each row it
// sums the live cells of the three rows above, at and below each column with
// bit operations, 64 columns to a word, then the sums of three columns side by
// side, which gives every cell the number of live cells in the 3 x 3 square
// around it and so the next generation's bits. The ages are bytes and are
// rewritten only in the chunks of a row (16 or 32 cells, a byte vector) where
// a cell is born or dies or a live cell is younger than MaxAge: a chunk of
// dead cells, or of cells that stay alive at MaxAge, is not touched.
//
// Counts is not kept up to date by the step: the counts of a generation are
// those of its live cells, so they are written out of the bits only when
// something asks for them (BringCountsUpToDate, which the world store's own
// operations call before they touch the grids). Until then Counts keeps the
// values it had when the step took the world over.
//
// The step takes the world over from the grids whenever it has not run since
// Counts was last brought up to date or rewritten: it reads the bits out of
// Cells and checks that Counts holds exactly the counts of those cells. When
// it does not (no world the program makes has such counts, but the rule is
// defined on them), the step applies the rule to Counts as it stands and adds
// each change to the counts around it, cell by cell, as the plain algorithm
// does, and takes the grids as they are again the next time.
//
// A world in which no cell changed and none is younger than MaxAge stays as
// it is for ever: the step then only counts the generation.
//
// The wrap rule of the torus: the rows above the first and below the last
// are copies of the last and the first row, and the columns left of the first
// and right of the last come from the last and the first cell of the row. In
// a world one or two cells wide or high the same cell is reached through
// several offsets and is counted once for each, as the neighbour counts require.
//
// The kernels (generation_kernels.inc) are built portable, for SSE2 and for
// AVX2; the best the processor runs is used, and all give the same bits.
#include "world/generation.h"

#include <cstdint>
#include <utility>

#include "platform/vector_kernels.h"
#include "world/generation_kernels.h"
#include "world/world.h"

namespace quorvin {

namespace {

// The vector kernels, fastest first, and what each needs of the processor.
constexpr KernelsNeed<StepKernels> StepKernelNeeds[] = {
    {StepKernels::Avx2, InstructionSet::Avx2},
    {StepKernels::Ssse3, InstructionSet::Ssse3},
};

// Whether the step has run since Counts was last brought up to date or
// rewritten: then the world is the step's bits, and Counts is behind them.
bool counts_behind = false;
// Which of the three planes of live cells holds the current generation (the
// one before is in the plane before it, round the three), and which of the
// two rows of flags.
std::uint32_t current_plane = 0;
std::uint32_t current_flags = 0;
// Steps since the world was read out of the grids (up to 2).
std::uint32_t steps_since_load = 0;
// Whether the last step found nothing to do: no cell born, dead or younger
// than MaxAge. Then the next would find nothing either.
bool settled = false;
// Steps since the young bits were last brought back to exactly the cells
// younger than MaxAge, and how many steps may pass before they are.
std::uint32_t steps_since_young_counted = 0;
constexpr std::uint32_t StepsBetweenYoungCounts = 64;

// The list of changes of the cell-by-cell step.
std::uint16_t* ChangeList() {
  return reinterpret_cast<std::uint16_t*>(StepScratch);
}

step::Planes CurrentPlanes() {
  static step::Layout layout;
  layout = step::LayoutOf(WorldWidth, WorldHeight);
  // The parts after the list start on 32-byte boundaries.
  auto base = reinterpret_cast<std::uintptr_t>(StepScratch);
  base = (base + 31) & ~std::uintptr_t{31};
  auto* const room = reinterpret_cast<std::uint8_t*>(base);
  auto* const planes = reinterpret_cast<std::uint64_t*>(room + layout.planes_at);
  auto plane = [&](std::uint32_t k) { return planes + (k % 3) * layout.plane_words; };
  std::uint8_t* const flags = room + layout.flags_at;
  return {layout.shape,
          layout.words,
          layout.stride,
          plane(current_plane),
          plane(current_plane + 2),
          plane(current_plane + 1),
          planes + 3 * layout.plane_words,
          flags + current_flags * layout.flag_bytes,
          flags + (1 - current_flags) * layout.flag_bytes,
          steps_since_load >= 1,
          room + layout.lists_at,
          &layout};
}

// The active set's kernel, called by name: not through a pointer, so that the
// browser build's Asyncify sees that it never waits.
#if defined(QUORVIN_HAS_256_BIT_KERNELS)
#define QUORVIN_IF_AVX2(call) \
  if (ActiveStepKernels == StepKernels::Avx2) return step::avx2::call;
#else
#define QUORVIN_IF_AVX2(call)
#endif
#if defined(QUORVIN_HAS_128_BIT_KERNELS)
#define QUORVIN_IF_SSSE3(call) \
  if (ActiveStepKernels == StepKernels::Ssse3) return step::ssse3::call;
#else
#define QUORVIN_IF_SSSE3(call)
#endif
#define QUORVIN_ACTIVE_KERNEL(call) \
  QUORVIN_IF_AVX2(call)             \
  QUORVIN_IF_SSSE3(call)            \
  return step::portable::call;

void LoadPlanes(const step::Planes& planes) {
  QUORVIN_ACTIVE_KERNEL(LoadPlanes(planes))
}
void RecountYoung(const step::Planes& planes) {
  QUORVIN_ACTIVE_KERNEL(RecountYoung(planes))
}
bool CountsMatch(const step::Planes& planes) {
  QUORVIN_ACTIVE_KERNEL(CountsMatch(planes, Counts))
}
void WriteCounts(const step::Planes& planes) {
  QUORVIN_ACTIVE_KERNEL(WriteCounts(planes, Counts))
}
bool StepPlanes(const step::Planes& planes) {
  QUORVIN_ACTIVE_KERNEL(StepPlanes(planes))
}

#undef QUORVIN_ACTIVE_KERNEL
#undef QUORVIN_IF_SSSE3
#undef QUORVIN_IF_AVX2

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

// The rule cell by cell on Counts as it stands, with the changes listed.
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

void CountGeneration() {
  Generation = static_cast<std::int32_t>(static_cast<std::uint32_t>(Generation) + 1u);
}

}  // namespace

StepKernels ActiveStepKernels = BestStepKernels();

bool StepKernelsSupported(StepKernels kernels) {
  return KernelsRunHere<StepKernels>(kernels, StepKernelNeeds);
}

StepKernels BestStepKernels() {
  return FastestKernelsHere<StepKernels>(StepKernelNeeds, StepKernels::Portable);
}

void NextGeneration() {
  if (!counts_behind) {
    current_plane = 0;
    current_flags = 0;
    steps_since_load = 0;
    const step::Planes planes = CurrentPlanes();
    LoadPlanes(planes);
    if (!CountsMatch(planes)) {
      std::uint16_t* const list = ChangeList();
      ApplyList(list, ListChangesOneByOne(list));
      CountGeneration();
      return;
    }
    counts_behind = true;
    settled = false;
    steps_since_young_counted = 0;
  }
  if (!settled) {
    settled = !StepPlanes(CurrentPlanes());
    current_plane = (current_plane + 1) % 3;
    current_flags = 1 - current_flags;
    if (steps_since_load < 1) ++steps_since_load;
    if (++steps_since_young_counted == StepsBetweenYoungCounts) {
      RecountYoung(CurrentPlanes());
      steps_since_young_counted = 0;
    }
  }
  CountGeneration();
}

void BringCountsUpToDate() {
  if (!counts_behind) return;
  WriteCounts(CurrentPlanes());
  counts_behind = false;
}

std::size_t StepScratchBytes(std::uint32_t w, std::uint32_t h) {
  return step::LayoutOf(w, h).bytes;
}

namespace step {

void ForgetPlanes() {
  counts_behind = false;
}

}  // namespace step

}  // namespace quorvin
