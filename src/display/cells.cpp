#include "display/cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "display/redraw_kernels.h"
#include "display/screen_text.h"
#include "platform/graphics.h"
#include "platform/program_state.h"
#include "vectors/vector_kernels.h"
#include "world/screen_fit.h"
#include "world/world.h"

namespace quorvin {

DrawStyle CurrentStyle = DrawStyle::Block;
std::uint16_t CellW = 0;
std::uint16_t CellH = 0;
namespace {

// The vector kernels, fastest first, and what each needs of the processor.
constexpr KernelsNeed<RedrawKernels> RedrawKernelNeeds[] = {
    {RedrawKernels::Avx2, InstructionSet::Avx2},
    {RedrawKernels::Ssse3, InstructionSet::Ssse3},
};

}  // namespace

RedrawKernels ActiveRedrawKernels = BestRedrawKernels();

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
  // By the screen as InitScreen measured it, which is the screen CellSizeFor
  // knows; MaxX is the largest x, so 639 div 320 gives 1-pixel cells.
  CellW = CellH = CellSizeFor(w, h, MaxX, AreaHeight);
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
  BringAgesUpToDate();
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

namespace {

// The colour of every display age, 1..255 (0 unused).
constexpr std::array<std::uint8_t, 256> AgeColourTable() {
  std::array<std::uint8_t, 256> table{};
  for (int age = 1; age < 256; ++age)
    table[static_cast<std::size_t>(age)] = AgeColours[(age - 1u) % AgeColours.size()];
  return table;
}
constexpr std::array<std::uint8_t, 256> AgeColourOf = AgeColourTable();

// Bit 7 of each byte of the result is set where the byte of `v` is not 0.
std::uint64_t NonZeroBytes(std::uint64_t v) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
  return (((v & low7) + low7) | v) & ~low7;
}

// Calls `visit(i)` for every cell i, in index order, whose display age says
// the pass has work there: a live cell shown fewer than 255 times, or a dead
// one still on screen. Eight cells are looked at together, and skipped
// together when none of them has work.
template <typename Visit>
void ForCellsToRedraw(Visit visit) {
  const std::uint32_t size = GridSize;
  std::uint32_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= size; i += 8) {
      std::uint64_t ages;
      std::uint64_t shown;
      std::memcpy(&ages, Cells + i, 8);
      std::memcpy(&shown, Shown + i, 8);
      // A cell needs nothing when its display age is 255 while alive and 0 while dead.
      const std::uint64_t settled = (NonZeroBytes(ages) >> 7) * 0xFF;
      for (std::uint64_t work = NonZeroBytes(shown ^ settled); work != 0; work &= work - 1)
        visit(i + static_cast<std::uint32_t>(std::countr_zero(work) / 8));
    }
  }
  for (; i < size; ++i) {
    if (Shown[i] != (Cells[i] != 0 ? MaxAge : 0)) visit(i);
  }
}

// The cell's display age one pass on; its colour, or Black when it is erased.
// Without a branch: which way it goes is as good as random in a soup.
std::uint8_t StepShown(std::uint32_t i) {
  const auto alive = static_cast<std::uint8_t>(-static_cast<int>(Cells[i] != 0));
  const auto shown = static_cast<std::uint8_t>((Shown[i] + 1) & alive);
  Shown[i] = shown;
  return AgeColourOf[shown];  // the colour of 0 is Black
}

// Block cells lie wholly on the screen after FitCells; then they are filled
// straight into the pixels, exactly as Bar would fill them: cells of one or
// two pixels by the vector kernels (redraw_kernels.inc) a row at a time,
// larger ones cell by cell.
bool BlocksFitScreen() {
  return CurrentStyle == DrawStyle::Block && CellW > 0 && CellH > 0 &&
         std::uint32_t{WorldWidth} * CellW <= static_cast<std::uint32_t>(ScreenWidth) &&
         std::uint32_t{WorldHeight} * CellH <= static_cast<std::uint32_t>(ScreenHeight);
}

// The kernels of `kernels` as this build has them; null for the portable
// ones, which are not a set, and for those built for other processors.
const redraw::KernelSet* KernelSetOf(RedrawKernels kernels) {
  switch (kernels) {
#if defined(QUORVIN_HAS_256_BIT_KERNELS)
    case RedrawKernels::Avx2:
      return &redraw::avx2::Kernels;
#endif
#if defined(QUORVIN_HAS_128_BIT_KERNELS)
    case RedrawKernels::Ssse3:
      return &redraw::ssse3::Kernels;
#endif
    default:
      return nullptr;
  }
}

// The vector kernels for Block cells of one or two pixels, the widest the
// active set allows that fits the world's rows; null when there is none.
const redraw::KernelSet* VectorKernels() {
  if (CellW > 2) return nullptr;
  for (const RedrawKernels kernels : {RedrawKernels::Avx2, RedrawKernels::Ssse3}) {
    const redraw::KernelSet* set = KernelSetOf(kernels);
    if (set != nullptr && ActiveRedrawKernels >= kernels && WorldWidth >= set->lanes) return set;
  }
  return nullptr;
}

// What UpdateDisplay left on the screen, as far as the vector kernels care:
// whether every Block cell then showed the colour of its display age. That
// stays true for as long as nothing but the redraw pass draws or changes the
// display ages, and the pass keeps it true.
struct AgesShownRecord {
  bool valid = false;
  bool ages_shown = false;
  std::uint64_t screen_version = 0;
  std::uint64_t shown_clears = 0;
  const std::uint8_t* shown = nullptr;
  std::uint32_t grid_size = 0;
  std::uint16_t cell_w = 0;
  std::uint16_t cell_h = 0;

  bool Current() const {
    return valid && screen_version == ScreenVersion() && shown_clears == ShownClears() &&
           shown == Shown && grid_size == GridSize && cell_w == CellW && cell_h == CellH;
  }
};
AgesShownRecord ages_shown_record;

// Whether the pixels of every cell, CellW x CellH of them from the top left
// corner, have the colour of its display age (Black for 0).
bool PixelsShowDisplayAges(const std::uint8_t* pixels) {
  const std::uint8_t* age = Shown;
  for (std::uint32_t row = 0; row < WorldHeight; ++row) {
    const std::uint8_t* line = pixels + static_cast<std::size_t>(row) * CellH * ScreenWidth;
    for (std::uint32_t column = 0; column < WorldWidth; ++column, ++age) {
      const std::uint8_t colour = AgeColourOf[*age];
      const std::uint8_t* p = line + static_cast<std::size_t>(column) * CellW;
      for (int y = 0; y < CellH; ++y, p += ScreenWidth) {
        for (int x = 0; x < CellW; ++x) {
          if (p[x] != colour) return false;
        }
      }
    }
  }
  return true;
}

// Redraws the Block cells that fit the screen; returns whether afterwards
// every cell is known to show the colour of its display age.
bool RedrawBlocks() {
  std::uint8_t* const pixels = WritablePixels();
  if (const redraw::KernelSet* kernels = VectorKernels()) {
    // Found out pixel by pixel only after something else has drawn, such as
    // a page or a cleared screen after a key.
    const bool ages_shown =
        ages_shown_record.Current() ? ages_shown_record.ages_shown : PixelsShowDisplayAges(pixels);
    redraw::Touched touched{ScreenWidth, -1, -1, -1};
    kernels->redraw(pixels, CellW, ages_shown, touched);
    if (touched.right >= 0) PixelsWritten(touched.left, touched.top, touched.right, touched.bottom);
    return ages_shown;
  }
  const std::uint32_t w = WorldWidth;
  const int cell_w = CellW;
  const int cell_h = CellH;
  std::uint32_t row = 0;        // world row (0-based) of the cells being visited
  std::uint32_t row_start = 0;  // index of its first cell
  int left = ScreenWidth;
  int right = -1;
  int top = -1;
  int bottom = -1;
  ForCellsToRedraw([&](std::uint32_t i) {
    while (i >= row_start + w) {
      row_start += w;
      ++row;
    }
    const auto column = static_cast<int>(i - row_start);
    const std::uint8_t colour = StepShown(i);
    const int x = column * cell_w;
    const int y = static_cast<int>(row) * cell_h;
    std::uint8_t* pixel = pixels + static_cast<std::size_t>(y) * ScreenWidth + x;
    if (cell_w == 1) {
      *pixel = colour;
    } else {
      for (int line = 0; line < cell_h; ++line, pixel += ScreenWidth)
        std::memset(pixel, colour, static_cast<std::size_t>(cell_w));
    }
    left = std::min(left, x);
    right = std::max(right, x + cell_w - 1);
    if (top < 0) top = y;
    bottom = y + cell_h - 1;
  });
  if (right >= 0) PixelsWritten(left, top, right, bottom);
  return false;
}

void RedrawCellByCell() {
  const std::uint32_t w = WorldWidth;
  ForCellsToRedraw([&](std::uint32_t i) {
    const auto x = static_cast<std::uint16_t>(i % w + 1);
    const auto y = static_cast<std::uint16_t>(i / w + 1);
    if (Cells[i] != 0) {
      DrawLiveCell(x, y, ++Shown[i]);
    } else {
      EraseCell(x, y);
      Shown[i] = 0;
    }
  });
}

}  // namespace

bool RedrawKernelsSupported(RedrawKernels kernels) {
  return KernelsRunHere<RedrawKernels>(kernels, RedrawKernelNeeds);
}

RedrawKernels BestRedrawKernels() {
  return FastestKernelsHere<RedrawKernels>(RedrawKernelNeeds, RedrawKernels::Portable);
}

void UpdateDisplay() {
  // Status style draws no cell and leaves the display ages as they are. A
  // cell shown in 255 passes keeps its last colour and is not redrawn.
  bool ages_shown = false;
  if (CurrentStyle != DrawStyle::Status) BringAgesUpToDate();
  if (BlocksFitScreen()) {
    ages_shown = RedrawBlocks();
  } else if (CurrentStyle != DrawStyle::Status) {
    RedrawCellByCell();
  }
  ShowGeneration(Generation);
  // The generation number is drawn below the world's area, unless the cells
  // reach down to the status line. A pass in another style leaves Block
  // pixels unknown.
  ages_shown = ages_shown && WorldHeight * CellH <= AreaHeight;
  ages_shown_record = AgesShownRecord{true,  ages_shown, ScreenVersion(), ShownClears(),
                                      Shown, GridSize,   CellW,           CellH};
}

void ResetCellDrawingState() {
  CurrentStyle = DrawStyle::Block;
  CellW = 0;
  CellH = 0;
  ActiveRedrawKernels = BestRedrawKernels();
  ages_shown_record = AgesShownRecord{};
}

namespace {
const StateReset reset_cell_drawing_state_registered(ResetCellDrawingState);
}  // namespace

}  // namespace quorvin
