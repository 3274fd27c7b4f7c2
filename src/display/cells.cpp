#include "display/cells.h"

#include "display/screen_text.h"
#include "platform/graphics.h"
#include "world/world.h"

namespace quorvin {

DrawStyle CurrentStyle = DrawStyle::Block;
std::uint16_t CellW = 0;
std::uint16_t CellH = 0;

namespace {

std::uint8_t AgeColour(std::uint16_t age) {
  return AgeColours[(age - 1u) % AgeColours.size()];
}

// The cell's shape in the current style in `colour`. Block leaves the fill
// at solid `colour`, Cross leaves the drawing colour at `colour`.
void DrawShape(std::uint16_t x, std::uint16_t y, int colour) {
  switch (CurrentStyle) {
    case DrawStyle::Block: {
      const CellCorners c = CellRect(x, y);
      SetFillStyle(SolidFill, colour);
      Bar(c.x1, c.y1, c.x2, c.y2);
      break;
    }
    case DrawStyle::Cross: {
      const CellCorners c = CellRect(x, y);
      SetColor(colour);
      Line(c.x1, c.y1, c.x2, c.y2);
      Line(c.x1, c.y2, c.x2, c.y1);
      break;
    }
    case DrawStyle::Status:
      break;
  }
}

}  // namespace

bool FitCells(std::uint16_t w, std::uint16_t h) {
  // MaxX is the largest x, not the width: 639 div 320 gives 1-pixel cells.
  CellW = static_cast<std::uint16_t>(MaxX / w);
  CellH = static_cast<std::uint16_t>(AreaHeight / h);
  if (CellW < CellH) {
    CellH = CellW;
  } else {
    CellW = CellH;
  }
  return CellW == 0;
}

CellCorners CellRect(std::uint16_t x, std::uint16_t y) {
  return CellCorners{
      static_cast<std::uint16_t>((x - 1u) * CellW),
      static_cast<std::uint16_t>((y - 1u) * CellH),
      static_cast<std::uint16_t>(x * CellW - 1u),
      static_cast<std::uint16_t>(y * CellH - 1u),
  };
}

void DrawLiveCell(std::uint16_t x, std::uint16_t y, std::uint16_t age) {
  DrawShape(x, y, AgeColour(age));
}

void EraseCell(std::uint16_t x, std::uint16_t y) {
  DrawShape(x, y, Black);
}

void DrawCell(std::uint16_t x, std::uint16_t y) {
  const std::uint8_t age = Cells[CellIndex(x, y)];
  if (age != 0) {
    DrawLiveCell(x, y, age);
  } else {
    EraseCell(x, y);
  }
}

void RedrawAll() {
  for (std::uint16_t x = 1; x <= WorldWidth; ++x) {
    for (std::uint16_t y = 1; y <= WorldHeight; ++y)
      DrawCell(x, y);
  }
}

void UpdateDisplay() {
  // Status style draws no cell and leaves the display ages as they are.
  if (CurrentStyle != DrawStyle::Status) {
    // Row by row, so both grids are walked in index order.
    const std::uint8_t* age = Cells;
    std::uint8_t* shown = Shown;
    for (std::uint16_t y = 1; y <= WorldHeight; ++y) {
      for (std::uint16_t x = 1; x <= WorldWidth; ++x, ++age, ++shown) {
        // The one test a dead cell that is not on screen costs.
        if ((*age | *shown) == 0) continue;
        if (*age != 0) {
          // A cell shown in 255 passes keeps its last colour and is not redrawn.
          if (*shown != MaxAge) {
            ++*shown;
            DrawLiveCell(x, y, *shown);
          }
        } else {
          EraseCell(x, y);
          *shown = 0;
        }
      }
    }
  }
  ShowGeneration(Generation);
}

void ResetCellDrawingState() {
  CurrentStyle = DrawStyle::Block;
  CellW = 0;
  CellH = 0;
}

}  // namespace quorvin
