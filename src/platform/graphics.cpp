#include "platform/graphics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/exit.h"
#include "platform/font.h"
#include "platform/program_state.h"

namespace quorvin {

namespace {

// The graphics state, one for the whole program.
struct GraphicsState {
  bool started = false;
  int colour = White;
  int fill_colour = White;
  int write_mode = CopyPut;
  int x = 0;
  int y = 0;
};

// The pixels of the screen, palette indices; rows of cells are drawn into it
// with vector stores, which a cache-line boundary would split.
alignas(64) ScreenBuffer screen{};
// The drawing state shared by every operation.
GraphicsState state;
// Grows on every change that may have touched the pixels.
std::uint64_t screen_version = 0;
// Around every pixel drawn since TakeChangedArea last ran.
ScreenArea changed_area{0, 0, ScreenWidth - 1, ScreenHeight - 1};

// The pixels from (x1, y1) to (x2, y2) may have changed.
void Changed(int x1, int y1, int x2, int y2) {
  ++screen_version;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, ScreenWidth - 1);
  y2 = std::min(y2, ScreenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  changed_area.x1 = std::min(changed_area.x1, x1);
  changed_area.y1 = std::min(changed_area.y1, y1);
  changed_area.x2 = std::max(changed_area.x2, x2);
  changed_area.y2 = std::max(changed_area.y2, y2);
}

void WholeScreenChanged() {
  Changed(0, 0, ScreenWidth - 1, ScreenHeight - 1);
}

// Every operation needs graphics running: otherwise the program ends, the
// way the classic graphics library ends a program that never initialised it.
// The ending is a function of its own, never inlined: the message it builds
// would otherwise give every operation a path that unwinds it, which in the
// page's build makes each call from them a round trip through JavaScript.
[[noreturn]] [[gnu::noinline]] void EndWithoutGraphics() {
  EndProgram(1, "BGI Error: Graphics not initialized (use InitGraph)");
}

void RequireGraphics() {
  if (!state.started) EndWithoutGraphics();
}

bool OnScreen(int x, int y) {
  return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
}

std::uint8_t& PixelAt(int x, int y) {
  return screen[static_cast<std::size_t>(y) * ScreenWidth + x];
}

void PlotLinePixel(int x, int y, std::uint8_t colour) {
  if (!OnScreen(x, y)) return;
  std::uint8_t& pixel = PixelAt(x, y);
  pixel = state.write_mode == XORPut ? static_cast<std::uint8_t>(pixel ^ colour) : colour;
}

std::uint8_t PaletteIndex(int colour) {
  return static_cast<std::uint8_t>(colour & 0x0F);
}

// Sets `count` pixels from `row` on to `colour`. Short rows, such as the
// cells of small worlds and the box behind the generation number, are filled
// with a few overlapping stores instead of a call to memset.
void FillRow(std::uint8_t* row, int count, std::uint8_t colour) {
  if (count >= 8 && count <= 64) {
    const std::uint64_t eight = 0x0101010101010101u * colour;
    for (int i = 0; i + 8 < count; i += 8)
      std::memcpy(row + i, &eight, 8);
    std::memcpy(row + count - 8, &eight, 8);
  } else if (count >= 4 && count < 8) {
    const std::uint32_t four = 0x01010101u * colour;
    std::memcpy(row, &four, 4);
    std::memcpy(row + count - 4, &four, 4);
  } else if (count < 4) {
    for (int i = 0; i < count; ++i)
      row[i] = colour;
  } else {
    std::memset(row, colour, static_cast<std::size_t>(count));
  }
}

// For every glyph row byte, the 8 screen bytes it lights as 0xFF, in memory
// order: bit 7 is the leftmost pixel, the byte at the lowest address.
constexpr std::array<std::uint64_t, 256> MakeGlyphRowMasks() {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::uint64_t mask = 0;
    for (int column = 0; column < GlyphWidth; ++column) {
      if ((bits & (0x80 >> column)) == 0) continue;
      const int byte = std::endian::native == std::endian::little ? column : 7 - column;
      mask |= std::uint64_t{0xFF} << (8 * byte);
    }
    masks[static_cast<std::size_t>(bits)] = mask;
  }
  return masks;
}
constexpr std::array<std::uint64_t, 256> GlyphRowMasks = MakeGlyphRowMasks();

}  // namespace

void InitGraph(int& driver, int& mode, std::string_view /*driver_directory*/) {
  Backend* backend = CurrentBackend();
  if (driver != Detect || backend == nullptr || !backend->Open()) {
    driver = GraphicsNotDetected;
    mode = 0;
    return;
  }
  driver = VgaDriver;
  mode = VgaHiMode;
  state = GraphicsState{};
  state.started = true;
  screen.fill(Black);
  WholeScreenChanged();
}

void CloseGraph() {
  if (!state.started) return;
  state.started = false;
  if (Backend* backend = CurrentBackend()) backend->Close();
}

int GetMaxX() {
  RequireGraphics();
  return ScreenWidth - 1;
}

int GetMaxY() {
  RequireGraphics();
  return ScreenHeight - 1;
}

void ClearViewPort() {
  RequireGraphics();
  screen.fill(Black);
  state.x = 0;
  state.y = 0;
  WholeScreenChanged();
}

void SetColor(int colour) {
  RequireGraphics();
  state.colour = PaletteIndex(colour);
}

int GetColor() {
  RequireGraphics();
  return state.colour;
}

void SetFillStyle(int /*pattern*/, int colour) {
  RequireGraphics();
  state.fill_colour = PaletteIndex(colour);
}

void Bar(int x1, int y1, int x2, int y2) {
  RequireGraphics();
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), ScreenWidth - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), ScreenHeight - 1);
  if (left > right || top > bottom) return;
  const auto colour = static_cast<std::uint8_t>(state.fill_colour);
  const int width = right - left + 1;
  for (int y = top; y <= bottom; ++y)
    FillRow(&PixelAt(left, y), width, colour);
  Changed(left, top, right, bottom);
}

void Line(int x1, int y1, int x2, int y2) {
  RequireGraphics();
  // Bresenham: every pixel of the line is visited exactly once, so an XOR
  // line drawn twice restores the screen.
  const auto colour = static_cast<std::uint8_t>(state.colour);
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int x = x1;
  int y = y1;
  for (;;) {
    PlotLinePixel(x, y, colour);
    if (x == x2 && y == y2) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y += step_y;
    }
  }
  Changed(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

void SetWriteMode(int mode) {
  RequireGraphics();
  state.write_mode = mode == XORPut ? XORPut : CopyPut;
}

void MoveTo(int x, int y) {
  RequireGraphics();
  state.x = x;
  state.y = y;
}

int GetX() {
  RequireGraphics();
  return state.x;
}

int GetY() {
  RequireGraphics();
  return state.y;
}

void OutText(std::string_view text) {
  RequireGraphics();
  const auto colour = static_cast<std::uint8_t>(state.colour);
  const std::uint64_t colour_bytes = 0x0101010101010101u * colour;
  int left = state.x;
  // Glyphs wholly on the screen are painted eight pixels at a time.
  const bool rows_on_screen = state.y >= 0 && state.y <= ScreenHeight - GlyphHeight;
  for (const char ch : text) {
    const Glyph& glyph = FontGlyph(static_cast<std::uint8_t>(ch));
    if (rows_on_screen && left >= 0 && left <= ScreenWidth - GlyphWidth) {
      std::uint8_t* pixels = &PixelAt(left, state.y);
      for (int row = 0; row < GlyphHeight; ++row, pixels += ScreenWidth) {
        const std::uint64_t mask = GlyphRowMasks[glyph[row]];
        std::uint64_t eight;
        std::memcpy(&eight, pixels, sizeof eight);
        eight = (eight & ~mask) | (colour_bytes & mask);
        std::memcpy(pixels, &eight, sizeof eight);
      }
      left += GlyphWidth;
      continue;
    }
    for (int row = 0; row < GlyphHeight; ++row) {
      for (int column = 0; column < GlyphWidth; ++column) {
        if ((glyph[row] & (0x80 >> column)) == 0) continue;
        const int x = left + column;
        const int y = state.y + row;
        if (OnScreen(x, y)) PixelAt(x, y) = colour;
      }
    }
    left += GlyphWidth;
  }
  Changed(state.x, state.y, left - 1, state.y + GlyphHeight - 1);
  state.x = left;
}

int TextWidth(std::string_view text) {
  RequireGraphics();
  return static_cast<int>(text.size()) * GlyphWidth;
}

int TextHeight(std::string_view /*text*/) {
  RequireGraphics();
  return GlyphHeight;
}

std::uint8_t* WritablePixels() {
  RequireGraphics();
  return screen.data();
}

void PixelsWritten(int x1, int y1, int x2, int y2) {
  Changed(x1, y1, x2, y2);
}

const ScreenBuffer& ScreenPixels() {
  return screen;
}

std::uint8_t GetPixel(int x, int y) {
  return PixelAt(x, y);
}

std::uint64_t ScreenVersion() {
  return screen_version;
}

ScreenArea TakeChangedArea() {
  const ScreenArea area = changed_area;
  changed_area = ScreenArea{ScreenWidth, ScreenHeight, -1, -1};
  return area;
}

bool GraphicsStarted() {
  return state.started;
}

void ResetGraphicsState() {
  state = GraphicsState{};
  screen.fill(Black);
  WholeScreenChanged();
}

namespace {
const StateReset reset_graphics_state_registered(ResetGraphicsState);
}  // namespace

}  // namespace quorvin
