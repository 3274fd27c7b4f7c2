/*
 * Holds the current world's grids and the operations that change them. AllocWorld obtains the
 * blocks and sets up the dimensions, and FreeWorld gives them back. Since the generation step may
 * leave ages and counts behind, operations bring them up to date before they read or edit single
 * cells. Editing a cell leaves Counts alone, so RecountNeighbours has to follow before the counts
 * are relied on.
 */
#include "world/world.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/program_state.h"
#include "platform/random.h"
#include "world/generation.h"
#include "world/generation_kernels.h"

namespace quorvin {

std::uint16_t WorldWidth = 0;
std::uint16_t WorldHeight = 0;
std::uint16_t GridSize = 0;
std::int32_t Generation = 0;
std::uint16_t StepDelay = 0;
std::uint8_t* Cells = nullptr;
std::uint8_t* Shown = nullptr;
std::uint8_t* Counts = nullptr;
std::uint8_t* NextCounts = nullptr;
std::uint8_t* StepScratch = nullptr;

namespace {

// Blocks come zeroed, so a new world's NextCounts holds no leftovers either.
void* StandardBlockSource(std::size_t bytes) {
  // Blocks are released with std::free, so a replacement source must return memory that std::free
  // accepts.
  return std::calloc(bytes, 1);
}

// Where AllocWorld asks for its four blocks.
GridBlockSource block_source = StandardBlockSource;

// Wraps a neighbour coordinate: 0 becomes `size`, size + 1 becomes 1.
std::uint16_t Wrap(int coordinate, std::uint16_t size) {
  if (coordinate < 1) return size;
  if (coordinate > size) return 1;
  return static_cast<std::uint16_t>(coordinate);
}

}  // namespace

bool AllocWorld(std::uint16_t w, std::uint16_t h) {
  if (!GridFits(w, h)) return false;
  const std::uint32_t cells = static_cast<std::uint32_t>(w) * h;

  // The blocks are requested in this order; a failure releases those obtained.
  std::uint8_t** const blocks[] = {&Cells, &Counts, &NextCounts, &Shown, &StepScratch};
  // Entry i is the size of blocks[i]; the two lists must keep the same order.
  const std::size_t sizes[] = {cells, cells, cells, cells, StepScratchBytes(w, h)};
  std::uint8_t* obtained[5] = {};
  for (int i = 0; i < 5; ++i) {
    obtained[i] = static_cast<std::uint8_t*>(block_source(sizes[i]));
    if (obtained[i] == nullptr) {
      for (int j = 0; j < i; ++j)
        std::free(obtained[j]);
      return false;
    }
  }
  // The globals are assigned once all five blocks are in hand, so a failed request leaves them as
  // they were.
  for (int i = 0; i < 5; ++i)
    *blocks[i] = obtained[i];
  WorldWidth = w;
  WorldHeight = h;
  // GridFits keeps the product below 65528, so it fits in 16 bits. ClearWorld needs the dimensions
  // and GridSize already set.
  GridSize = static_cast<std::uint16_t>(cells);
  ClearWorld();
  return true;
}

void FreeWorld() {
  step::ForgetPlanes();
  for (std::uint8_t** grid : {&Cells, &Counts, &NextCounts, &Shown, &StepScratch}) {
    std::free(*grid);
    *grid = nullptr;
  }
  WorldWidth = 0;
  WorldHeight = 0;
  GridSize = 0;
  Generation = 0;
}

void ClearWorld() {
  step::ForgetPlanes();
  std::memset(Cells, 0, GridSize);
  ClearShown();
  RecountNeighbours();
  Generation = 0;
}

namespace {
// Counts up for the whole run; ResetWorldState leaves it alone, so a number seen before a reset
// does not come back after it.
std::uint64_t shown_clears = 0;
}  // namespace

void ClearShown() {
  std::memset(Shown, 0, GridSize);
  ++shown_clears;
}

std::uint64_t ShownClears() {
  return shown_clears;
}

void RecountNeighbours() {
  BringAgesUpToDate();
  step::ForgetPlanes();
  std::memset(Counts, 0, GridSize);
  for (std::uint16_t x = 1; x <= WorldWidth; ++x) {
    for (std::uint16_t y = 1; y <= WorldHeight; ++y) {
      if (CellAlive(x, y)) AddToNeighbours(Counts, x, y, 1);
    }
  }
}

void AddToNeighbours(std::uint8_t* grid, std::uint16_t x, std::uint16_t y, std::uint8_t delta) {
  if (grid == Counts) BringCountsUpToDate();
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      // On a side of 1 or 2 several offsets meet: the live cell of a 1 x 1 world counts as its own
      // neighbour eight times.
      std::uint8_t& count = grid[CellIndex(Wrap(x + dx, WorldWidth), Wrap(y + dy, WorldHeight))];
      // A delta of 255 takes one away: 3 + 255 = 258, kept as 2.
      count = static_cast<std::uint8_t>(count + delta);
    }
  }
}

bool CellAlive(std::uint16_t x, std::uint16_t y) {
  BringAgesUpToDate();
  return Cells[CellIndex(x, y)] != 0;
}

void SetCell(std::uint16_t x, std::uint16_t y) {
  // Done before the write, because bringing the grids up to date writes ages too and could
  // overwrite the new cell.
  BringCountsUpToDate();
  Cells[CellIndex(x, y)] = 1;
}

void KillCell(std::uint16_t x, std::uint16_t y) {
  BringCountsUpToDate();
  Cells[CellIndex(x, y)] = 0;
}

void RandomizeWorld() {
  BringCountsUpToDate();
  Randomize();
  for (std::uint16_t x = 1; x <= WorldWidth; ++x) {
    for (std::uint16_t y = 1; y <= WorldHeight; ++y) {
      Cells[CellIndex(x, y)] = static_cast<std::uint8_t>(Random(2));
    }
  }
}

std::uint16_t CellIndex(std::uint16_t x, std::uint16_t y) {
  // In a world 5 wide, cell (2, 3) is at 2 * 5 + 1 = 11.
  return static_cast<std::uint16_t>((y - 1) * WorldWidth + (x - 1));
}

void CopyGrid(const std::uint8_t* source, std::uint8_t* destination) {
  if (source == Counts || destination == Counts) BringCountsUpToDate();
  if (source == Cells) BringAgesUpToDate();
  std::memcpy(destination, source, GridSize);
}

void SetGridBlockSource(GridBlockSource source) {
  block_source = source != nullptr ? source : StandardBlockSource;
}

void ResetWorldState() {
  if (Cells != nullptr) FreeWorld();
  WorldWidth = 0;
  WorldHeight = 0;
  GridSize = 0;
  Generation = 0;
  StepDelay = 0;
  block_source = StandardBlockSource;
  ActiveStepKernels = BestStepKernels();
  step::ForgetPlanes();
}

namespace {
const StateReset reset_world_state_registered(ResetWorldState);
}  // namespace

}  // namespace quorvin
