// The generation step against the plain cell-by-cell step on any world and
// any run of operations: the bytes give the world's shape and cells, then
// one operation a byte (a step on one of the kernel sets this processor
// runs, Counts brought up to date and compared, a cell set or killed, the
// counts rebuilt, a count written by hand). The run is made once with the
// plain step and once with NextGeneration: the ages must match after every
// operation, and Counts wherever it is brought up to date. Nothing may
// crash or read outside a buffer on the way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "world/generation.h"
#include "world/reference_step.h"
#include "world/world.h"

namespace quorvin {
namespace {

// The bytes, read one at a time; 0 once they run out.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  bool Done() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::vector<std::uint8_t> Grid(const std::uint8_t* grid) {
  return {grid, grid + GridSize};
}

// A fingerprint of a grid (FNV-1a).
std::uint64_t Fingerprint(const std::uint8_t* grid) {
  std::uint64_t hash = 14695981039346656037u;
  for (std::uint16_t i = 0; i < GridSize; ++i)
    hash = (hash ^ grid[i]) * 1099511628211u;
  return hash;
}

// The ages, brought up to date first as every reader of them after a step does.
std::uint64_t AgesFingerprint() {
  BringAgesUpToDate();
  return Fingerprint(Cells);
}

// What one run saw: the ages after every step and operation, and Counts
// after every operation that brings it up to date, as fingerprints.
struct Run {
  std::vector<std::uint64_t> ages;
  std::vector<std::uint64_t> counts;
};

// The world from the first bytes: narrow, small or large shapes, cells
// alive with a chance the bytes give, or given one bit a cell.
void MakeWorld(Bytes& bytes) {
  const std::uint8_t kind = bytes.Next();
  std::uint16_t w = static_cast<std::uint16_t>(bytes.Next() % 70 + 1);
  std::uint16_t h = static_cast<std::uint16_t>(bytes.Next() % 70 + 1);
  switch (kind % 4) {
    case 1:  // one to three cells wide or high, and long
      w = static_cast<std::uint16_t>(w % 3 + 1);
      h = static_cast<std::uint16_t>(h * 40 + bytes.Next());
      if (kind & 4) std::swap(w, h);
      break;
    case 2:  // the program's largest
      w = 255;
      h = 256;
      break;
    default:
      break;
  }
  Require(AllocWorld(w, h), "the world could not be made");
  const std::uint8_t chance = bytes.Next();
  std::uint32_t random = bytes.Next() * 2654435761u + 1;
  for (std::uint16_t i = 0; i < GridSize; ++i) {
    random = random * 1664525u + 1013904223u;
    Cells[i] = (random >> 24) < chance ? 1 : 0;
  }
  RecountNeighbours();
}

// The operations from the rest of the bytes, on the plain step or the fast one.
Run RunOperations(Bytes bytes, bool fast) {
  std::vector<StepKernels> sets;
  for (StepKernels kernels : {StepKernels::Portable, StepKernels::Ssse3, StepKernels::Avx2}) {
    if (StepKernelsSupported(kernels)) sets.push_back(kernels);
  }
  Run run;
  int operations = 0;
  while (!bytes.Done() && ++operations <= 400) {
    const std::uint8_t operation = bytes.Next();
    const std::uint8_t argument = bytes.Next();
    const auto x = static_cast<std::uint16_t>(argument % WorldWidth + 1);
    const auto y = static_cast<std::uint16_t>(bytes.Next() % WorldHeight + 1);
    switch (operation % 16) {
      case 0:
        BringCountsUpToDate();
        run.counts.push_back(Fingerprint(Counts));
        break;
      case 1:
        SetCell(x, y);
        break;
      case 2:
        KillCell(x, y);
        break;
      case 3:
        RecountNeighbours();
        break;
      case 4:
        // A count written by hand: the step then takes Counts as it is.
        BringCountsUpToDate();
        Counts[CellIndex(x, y)] = static_cast<std::uint8_t>(argument % 10);
        break;
      default: {
        // Steps, as many as the operation says, on the kernels it says;
        // the many steps of the last operation with the ages read only
        // after them, as the style that draws no cell leaves them.
        ActiveStepKernels = sets[operation % sets.size()];
        const bool many = operation % 16 == 15;
        const int steps = many ? 1 + argument % 64 : 1;
        for (int step = 0; step < steps; ++step) {
          if (fast) {
            NextGeneration();
          } else {
            ReferenceNextGeneration();
          }
          if (!many) run.ages.push_back(AgesFingerprint());
        }
        break;
      }
    }
    run.ages.push_back(AgesFingerprint());
  }
  BringCountsUpToDate();
  run.counts.push_back(Fingerprint(Counts));
  return run;
}

}  // namespace
}  // namespace quorvin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvin;
  Bytes bytes(data, size);
  ResetWorldState();
  MakeWorld(bytes);
  const std::vector<std::uint8_t> cells = Grid(Cells);
  const Run plain = RunOperations(bytes, false);
  std::copy(cells.begin(), cells.end(), Cells);
  RecountNeighbours();
  const Run fast = RunOperations(bytes, true);
  Require(fast.ages == plain.ages, "the ages differ from the plain step's");
  Require(fast.counts == plain.counts, "the counts differ from the plain step's");
  ResetWorldState();
  return 0;
}
