// The generation step.
//
// Between generations the step keeps the world in a form of its own
// (generation_kernels.h): the live cells one bit a cell, and beside them the
// live cells younger than MaxAge. The rule works on the bits: for each row it
// sums the live cells of the rows above and below each column with bit
// operations, 64 columns to a word, then adds the sums of the columns either
// side, which gives every cell the number of its live neighbours and so the
// next generation's bits. The ages are bytes, rewritten only in the chunks of
// a row (16 or 32 cells, a byte vector) where a cell is born or dies or a live
// cell is younger than MaxAge: a chunk of dead cells, or of cells that stay
// alive at MaxAge, is not touched. The chunks to age are listed while the
// rule runs and aged after it, down the list.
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
// Where the words around a word of a block of rows are as they were two
// generations before, the word's next generation is the one before the
// current: it is copied, not worked out. When a whole step is so, and the one before was
// too, the world repeats every two generations for ever (the ash of a soup,
// where all that moves blinks, or a world that stands still): a step then
// only takes the generation before as the current one. Its ages are left
// behind, as the counts are, until something reads them
// (BringAgesUpToDate): then the chunks listed on the way into the current
// generation are aged once for every step since, which is the same at
// every step, with the same cells alive. It works the rule out again now
// and then, to drop from the lists the chunks whose cells have all reached
// MaxAge.
//
// The wrap rule of the torus: the rows above the first and below the last
// are copies of the last and the first row, and the columns left of the first
// and right of the last come from the last and the first cell of the row. In
// a world one or two cells wide or high the same cell is reached through
// several offsets and is counted once for each, as the neighbour counts require.
//
// The kernels (generation_kernels.inc) are built portable, for SSSE3 and for
// AVX2; the best the processor runs is used, and all give the same bits.
#include "world/generation.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "vectors/vector_kernels.h"
#include "world/generation_kernels.h"
#include "world/world.h"

namespace quorvin {

namespace {

// The vector kernels, fastest first, and what each needs of the processor.
constexpr KernelsNeed<StepKernels> StepKernelNeeds[] = {
    {StepKernels::Avx2, InstructionSet::Avx2},
    {StepKernels::Ssse3, InstructionSet::Ssse3},
};

// Full steps between the times the young bits are brought back to exactly
// the live cells younger than MaxAge (the step keeps more, see
// generation_kernels.inc).
constexpr std::uint32_t StepsBetweenYoungCounts = 64;
// Steps a world may repeat before the rule is worked out again: first the
// shortest, then each time twice as many, up to the longest, as a world that
// keeps repeating has ever fewer cells still to reach MaxAge.
constexpr std::uint32_t ShortestRepeat = 128;
constexpr std::uint32_t LongestRepeat = 8192;
// Where many words move, skipping those that do not costs more than it
// saves: the marks are then left alone, and made again only after this many
// steps to see whether the world has quietened.
constexpr std::uint32_t StepsBetweenMarkChecks = 16;

// What the step keeps between generations.
struct StepState {
  // Whether the step has run since Counts was last brought up to date or
  // rewritten: then the world is the step's bits, and Counts is behind them.
  bool counts_behind = false;
  // Which of the three planes of live cells hold the current generation and
  // the one before (the third is room for the next); which set of marks
  // holds this step's; which set of lists the next step fills or reads,
  // and the lengths of both.
  std::uint32_t alive = 0, previous = 2, marks_index = 0, lists_index = 0;
  step::Listed listed[2] = {};
  // Whether the plane before holds the generation before (a step has run
  // since the world was read out of the grids); whether the marks are known,
  // and how many steps have run without them.
  bool history = false;
  bool marks_known = false;
  std::uint32_t steps_without_marks = StepsBetweenMarkChecks;
  // Full steps in a row that worked the rule out nowhere, on these kernels.
  std::uint32_t quiet_steps = 0;
  StepKernels quiet_kernels = StepKernels::Portable;
  // Whether the world repeats every two generations, for how many steps so
  // far, and for how many before the rule is worked out again.
  bool repeating = false;
  std::uint32_t steps_repeated = 0;
  std::uint32_t repeat_length = ShortestRepeat;
  std::uint32_t steps_since_young_counted = 0;
  // Repeated steps since Cells last held the current generation's ages
  // (counted up to MaxAge: more are as many).
  std::uint32_t ages_behind = 0;
  // Where everything lies in the working room, and where the planes, the
  // marks and the lists start.
  step::Layout layout = {};
  std::uint64_t* planes = nullptr;
  std::uint8_t* marks = nullptr;
  std::uint8_t* lists = nullptr;
};
StepState state;

// The list of changes of the cell-by-cell step.
std::uint16_t* ChangeList() {
  return reinterpret_cast<std::uint16_t*>(StepScratch);
}

// Finds the parts of the working room: they start on 32-byte boundaries.
void LayOut() {
  state.layout = step::LayoutOf(WorldWidth, WorldHeight);
  auto base = reinterpret_cast<std::uintptr_t>(StepScratch);
  base = (base + 31) & ~std::uintptr_t{31};
  auto* const room = reinterpret_cast<std::uint8_t*>(base);
  state.planes = reinterpret_cast<std::uint64_t*>(room + state.layout.planes_at);
  state.marks = room + state.layout.marks_at;
  state.lists = room + state.layout.lists_at;
}

step::Planes CurrentPlanes() {
  const step::Layout& layout = state.layout;
  auto plane = [&](std::uint32_t k) { return state.planes + k * layout.plane_words; };
  const std::size_t marks = layout.words * layout.mark_bytes;
  return {layout.shape,
          layout.words,
          layout.stride,
          plane(state.alive),
          plane(state.previous),
          plane(3 - state.alive - state.previous),
          plane(3),
          state.marks + state.marks_index * marks,
          state.marks + (1 - state.marks_index) * marks,
          step::MarkUse::None,
          state.lists + state.lists_index * layout.list_bytes,
          &layout};
}

// The kernel of a set, called by name: not through a pointer, so that the
// browser build's Asyncify sees that it never waits.
#if defined(QUORVIN_HAS_256_BIT_KERNELS)
#define QUORVIN_IF_AVX2(kernels, call) \
  if ((kernels) == StepKernels::Avx2) return step::avx2::call;
#else
#define QUORVIN_IF_AVX2(kernels, call)
#endif
#if defined(QUORVIN_HAS_128_BIT_KERNELS)
#define QUORVIN_IF_SSSE3(kernels, call) \
  if ((kernels) == StepKernels::Ssse3) return step::ssse3::call;
#else
#define QUORVIN_IF_SSSE3(kernels, call)
#endif
#define QUORVIN_KERNEL_OF(kernels, call) \
  QUORVIN_IF_AVX2(kernels, call)         \
  QUORVIN_IF_SSSE3(kernels, call)        \
  return step::portable::call
#define QUORVIN_ACTIVE_KERNEL(call) QUORVIN_KERNEL_OF(ActiveStepKernels, call)

void LoadPlanes(const step::Planes& planes) {
  QUORVIN_ACTIVE_KERNEL(LoadPlanes(planes));
}
void RecountYoung(const step::Planes& planes) {
  QUORVIN_ACTIVE_KERNEL(RecountYoung(planes));
}
bool CountsMatch(const step::Planes& planes) {
  QUORVIN_ACTIVE_KERNEL(CountsMatch(planes, Counts));
}
void WriteCounts(const step::Planes& planes) {
  QUORVIN_ACTIVE_KERNEL(WriteCounts(planes, Counts));
}
step::Listed PlanNext(const step::Planes& planes) {
  QUORVIN_ACTIVE_KERNEL(PlanNext(planes));
}
void AgeListed(const step::Planes& planes, const step::Listed& listed) {
  QUORVIN_ACTIVE_KERNEL(AgeListed(planes, listed));
}
// The lists are read by the kernels that made them. (A build without
// vector kernels has only the portable ones and no use for `kernels`.)
void AgeListedOver([[maybe_unused]] StepKernels kernels, const step::Planes& planes,
                   const step::Listed& listed, std::uint32_t years) {
  if (years == 1) {
    QUORVIN_KERNEL_OF(kernels, AgeListed(planes, listed));
  }
  QUORVIN_KERNEL_OF(kernels, AgeListedOver(planes, listed, years));
}

#undef QUORVIN_ACTIVE_KERNEL
#undef QUORVIN_KERNEL_OF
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

// The rule worked out (where it must be) and the ages brought on.
void FullStep() {
  step::Planes planes = CurrentPlanes();
  if (state.marks_known) {
    planes.mark_use = step::MarkUse::Skip;
  } else if (state.history && state.steps_without_marks >= StepsBetweenMarkChecks) {
    planes.mark_use = step::MarkUse::Write;
  }
  const step::Listed listed = PlanNext(planes);
  AgeListed(planes, listed);
  state.listed[state.lists_index] = listed;
  const std::uint32_t next = 3 - state.alive - state.previous;
  state.previous = state.alive;
  state.alive = next;
  state.lists_index = 1 - state.lists_index;
  state.history = true;
  if (++state.steps_since_young_counted == StepsBetweenYoungCounts) {
    RecountYoung(CurrentPlanes());
    state.steps_since_young_counted = 0;
  }
  if (planes.mark_use == step::MarkUse::None) {
    state.marks_known = false;
    ++state.steps_without_marks;
  } else {
    // Worth skipping words only where few move.
    state.marks_known = 4 * listed.moving <= listed.words;
    state.steps_without_marks = 0;
    state.marks_index = 1 - state.marks_index;
  }
  // Quiet steps count only on the same kernels: the lists are in their form.
  const bool quiet = planes.mark_use == step::MarkUse::Skip && listed.worked_out == 0;
  if (!quiet) {
    state.quiet_steps = 0;
  } else if (state.quiet_steps > 0 && ActiveStepKernels == state.quiet_kernels) {
    ++state.quiet_steps;
  } else {
    state.quiet_steps = 1;
  }
  state.quiet_kernels = ActiveStepKernels;
  if (state.quiet_steps == 2) {
    state.repeating = true;
    state.steps_repeated = 0;
  }
}

// The world repeats: the generation before becomes the current one, with
// the lists of the full step that last made it. Its ages are left for
// BringAgesUpToDate.
void RepeatedStep() {
  std::swap(state.alive, state.previous);
  state.lists_index = 1 - state.lists_index;
  state.ages_behind = std::min<std::uint32_t>(state.ages_behind + 1, MaxAge);
}

// Back to full steps, with the ages brought on and the young bits made
// exact again (a repeating world does not keep them).
void StopRepeating() {
  BringAgesUpToDate();
  state.repeating = false;
  state.quiet_steps = 0;
  RecountYoung(CurrentPlanes());
  state.steps_since_young_counted = 0;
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
  if (!state.counts_behind) {
    state = StepState{};
    LayOut();
    const step::Planes planes = CurrentPlanes();
    LoadPlanes(planes);
    if (!CountsMatch(planes)) {
      std::uint16_t* const list = ChangeList();
      ApplyList(list, ListChangesOneByOne(list));
      CountGeneration();
      return;
    }
    state.counts_behind = true;
  }
  // The lists are in the form of the kernels that made them.
  if (state.repeating && ActiveStepKernels != state.quiet_kernels) StopRepeating();
  if (state.repeating) {
    RepeatedStep();
    if (++state.steps_repeated == state.repeat_length) {
      StopRepeating();
      state.repeat_length = std::min(2 * state.repeat_length, LongestRepeat);
    }
  } else {
    FullStep();
  }
  CountGeneration();
}

void BringAgesUpToDate() {
  if (state.ages_behind == 0) return;
  // The chunks in which any cell's age differs now from what Cells holds
  // are those listed on the way into the current generation: every cell
  // that changes in a repeating world changes at every step.
  step::Planes planes = CurrentPlanes();
  const std::uint32_t current = 1 - state.lists_index;
  planes.lists = state.lists + current * state.layout.list_bytes;
  AgeListedOver(state.quiet_kernels, planes, state.listed[current], state.ages_behind);
  state.ages_behind = 0;
}

void BringCountsUpToDate() {
  if (!state.counts_behind) return;
  BringAgesUpToDate();
  WriteCounts(CurrentPlanes());
  state.counts_behind = false;
}

std::size_t StepScratchBytes(std::uint32_t w, std::uint32_t h) {
  return step::LayoutOf(w, h).bytes;
}

namespace step {

void ForgetPlanes() {
  state.counts_behind = false;
  state.ages_behind = 0;
}

}  // namespace step

}  // namespace quorvin
