// The world store: the dimensions, the four byte grids and the generation
// counter, on a torus whose edges wrap round.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvin {

// The ceiling of cell ages and display ages.
inline constexpr std::uint8_t MaxAge = 255;
// A world must hold fewer cells than this: each grid is one block of under 64 KiB.
inline constexpr std::uint32_t GridCellLimit = 65528;

// Number of cell columns; x runs 1..WorldWidth. 0 while no world is allocated.
extern std::uint16_t WorldWidth;
// Number of cell rows; y runs 1..WorldHeight. 0 while no world is allocated.
extern std::uint16_t WorldHeight;
// Bytes in each grid, WorldWidth * WorldHeight.
extern std::uint16_t GridSize;
// The generation number; wraps round after 2,147,483,647.
extern std::int32_t Generation;
// Milliseconds waited at the start of every cycle of the run loop.
extern std::uint16_t StepDelay;

// Age of every cell: 0 dead, 1..255 alive. The generation step may leave
// it behind in a world that repeats: after a step, call BringAgesUpToDate
// before reading Cells other than through the operations below.
extern std::uint8_t* Cells;
// Display age of every cell, kept by the redraw pass: 0 means not on screen.
extern std::uint8_t* Shown;
// Live-neighbour count of every cell for the current generation. The
// generation step leaves it behind: after a step, call BringCountsUpToDate
// before reading or writing Counts, or writing Cells other than through the
// operations below (which call it themselves).
extern std::uint8_t* Counts;
// Room for the counts of the next generation (the plain step builds them
// here; the fast one does not use it).
extern std::uint8_t* NextCounts;
// Working room of the generation step, obtained and released with the grids:
// StepScratchBytes(WorldWidth, WorldHeight) bytes.
extern std::uint8_t* StepScratch;

// Writes out the ages the generation steps since the last call have left
// behind. Until the next step, Cells may then be read directly.
void BringAgesUpToDate();
// Writes out the ages and the counts the generation steps since the last
// call have left behind, so that Counts matches Cells again (or, had Counts
// been stale when they began, holds what the steps made of it). Until the
// next step, Counts and Cells may then be read and written directly.
void BringCountsUpToDate();

// Size of the generation step's working room for a world of w x h cells.
std::size_t StepScratchBytes(std::uint32_t w, std::uint32_t h);

// Whether a world may have w x h cells: at least one, and fewer than GridCellLimit.
constexpr bool GridFits(std::uint32_t w, std::uint32_t h) {
  const std::uint64_t cells = std::uint64_t{w} * h;
  return cells > 0 && cells < GridCellLimit;
}

// Creates an empty world of w x h cells; false, with nothing changed, when
// GridFits refuses the size or a grid (or the step's working room) cannot be
// obtained.
bool AllocWorld(std::uint16_t w, std::uint16_t h);
// Releases the grids and the step's working room; the dimensions and
// Generation become 0.
void FreeWorld();
// Every cell dead, Shown and Counts all 0, Generation 0.
void ClearWorld();
// Every display age 0, so that the next redraw pass draws every live cell.
// Apart from the redraw pass, this is what changes the display ages.
void ClearShown();
// How many times ClearShown has run: the redraw pass tells by it whether the
// display ages are still the ones it left.
std::uint64_t ShownClears();
// Rebuilds Counts from Cells.
void RecountNeighbours();
// Adds delta (mod 256) to the byte of `grid` at each of the eight neighbour
// offsets of (x, y); a cell reached by several offsets gets it several times.
void AddToNeighbours(std::uint8_t* grid, std::uint16_t x, std::uint16_t y, std::uint8_t delta);
bool CellAlive(std::uint16_t x, std::uint16_t y);
// Makes the cell alive with age 1; Counts is stale afterwards (it keeps the
// counts from before).
void SetCell(std::uint16_t x, std::uint16_t y);
// Makes the cell dead; Counts is stale afterwards.
void KillCell(std::uint16_t x, std::uint16_t y);
// Reseeds from the clock and gives every cell 0 or 1 at random; Counts is stale afterwards.
void RandomizeWorld();
// Position of cell (x, y) in every grid: (y - 1) * WorldWidth + (x - 1).
std::uint16_t CellIndex(std::uint16_t x, std::uint16_t y);
// Copies all GridSize bytes of `source` over `destination` (Counts brought up
// to date first when it is one of them).
void CopyGrid(const std::uint8_t* source, std::uint8_t* destination);

// Where the grid blocks come from (the four grids in the order Cells, Counts,
// NextCounts, Shown, then StepScratch). Tests replace it to make a request fail.
using GridBlockSource = void* (*)(std::size_t bytes);
void SetGridBlockSource(GridBlockSource source);

// No world, StepDelay 0, the standard block source, the best step kernels.
void ResetWorldState();

}  // namespace quorvin
