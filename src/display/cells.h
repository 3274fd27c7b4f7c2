// Cells on the screen: the fit of the world to the screen, drawing one cell in
// the current style, and the incremental redraw pass.
#pragma once

#include <array>
#include <cstdint>

#include "world/draw_style.h"

namespace quorvin {

// The style the world is drawn in now.
extern DrawStyle CurrentStyle;
// Cell width and height in pixels, equal after FitCells; 0 when the world does not fit.
extern std::uint16_t CellW;
extern std::uint16_t CellH;

// The instruction sets the Block redraw of 1- and 2-pixel cells has kernels
// for, in rising order; all draw the same pixels.
enum class RedrawKernels : std::uint8_t { Portable, Ssse3, Avx2 };
// Kernels UpdateDisplay uses: the best this processor supports, unless a test
// picks others. Narrower worlds fall back to narrower kernels.
extern RedrawKernels ActiveRedrawKernels;
// Whether this processor can run the given kernels.
bool RedrawKernelsSupported(RedrawKernels kernels);
// The fastest kernels this processor can run.
RedrawKernels BestRedrawKernels();

// The colours a cell steps through while it stays on screen.
inline constexpr std::array<std::uint8_t, 10> AgeColours = {1, 9, 3, 11, 10, 14, 15, 13, 5, 4};

// The corners of a cell's rectangle, both included.
struct CellCorners {
  std::uint16_t x1, y1, x2, y2;
};

// Chooses the square cell size for a w x h world; true when the world does NOT
// fit (the size is then 0). w and h must be at least 1.
bool FitCells(std::uint16_t w, std::uint16_t h);
CellCorners CellRect(std::uint16_t x, std::uint16_t y);
// Draws the cell in the current style in the colour for `age` (1..255).
void DrawLiveCell(std::uint16_t x, std::uint16_t y, std::uint16_t age);
// Draws the cell's shape in the current style in black.
void EraseCell(std::uint16_t x, std::uint16_t y);
// The cell as Cells has it: its own age when alive, erased when dead.
void DrawCell(std::uint16_t x, std::uint16_t y);
// DrawCell for every cell, column by column.
void RedrawAll();
// The redraw pass: only what the display ages say must change, then the
// generation number.
void UpdateDisplay();

// Block style, cell size 0, the best redraw kernels.
void ResetCellDrawingState();

}  // namespace quorvin
