// The graphics screen: 640 x 480 pixels of palette indices in memory, drawn
// through BGI-style operations. A backend shows the buffer (backend.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvin {

inline constexpr int ScreenWidth = 640;
inline constexpr int ScreenHeight = 480;

// The 16 palette numbers of the standard PC palette.
enum Colour : std::uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

// Graphics drivers and modes as InitGraph reports them.
inline constexpr int Detect = 0;
inline constexpr int GraphicsNotDetected = -2;
inline constexpr int VgaDriver = 9;
inline constexpr int VgaHiMode = 2;

// Write modes for Line.
enum WriteMode : int { CopyPut = 0, XORPut = 1 };

// Fill patterns; the program only ever uses a solid fill.
enum FillPattern : int { EmptyFill = 0, SolidFill = 1 };

using ScreenBuffer = std::array<std::uint8_t, ScreenWidth * ScreenHeight>;

// Starts graphics. `driver` must be Detect; on return it and `mode` name what
// was chosen (GraphicsNotDetected when graphics could not start). Never ends
// the program itself: the next graphics operation does.
void InitGraph(int& driver, int& mode, std::string_view driver_directory);
// Leaves graphics mode; harmless when graphics never started.
void CloseGraph();

int GetMaxX();
int GetMaxY();
// Fills the screen with colour 0 and moves the current position to (0, 0).
void ClearViewPort();
void SetColor(int colour);
int GetColor();
void SetFillStyle(int pattern, int colour);
// Fills the rectangle, both corners included, in the fill colour.
void Bar(int x1, int y1, int x2, int y2);
// A one-pixel line, both end points included, in the drawing colour and write mode.
void Line(int x1, int y1, int x2, int y2);
void SetWriteMode(int mode);
void MoveTo(int x, int y);
int GetX();
int GetY();
// Paints the glyph pixels of `text` at the current position, then moves right.
void OutText(std::string_view text);
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);

// --- For drawing many cells in one pass ---

// The pixels, row by row, to be written directly; graphics must be running.
// Whoever writes through it reports what it wrote with PixelsWritten.
std::uint8_t* WritablePixels();
// The pixels from (x1, y1) to (x2, y2), both included, were written directly.
void PixelsWritten(int x1, int y1, int x2, int y2);

// --- For backends and tests ---

// The pixels, row by row.
const ScreenBuffer& ScreenPixels();
// One pixel; (x, y) must lie on the screen.
std::uint8_t GetPixel(int x, int y);
// Grows whenever a drawing operation may have changed the pixels.
std::uint64_t ScreenVersion();
// A rectangle of the screen, both corners included; empty when x1 > x2.
struct ScreenArea {
  int x1, y1, x2, y2;
  bool Empty() const { return x1 > x2 || y1 > y2; }
};
// The smallest rectangle around every pixel the drawing operations may have
// changed since the previous call (the whole screen before the first), and
// starts collecting anew. For the one backend that shows the screen.
ScreenArea TakeChangedArea();
bool GraphicsStarted();
// Back to the state before InitGraph: no graphics, black screen.
void ResetGraphicsState();

}  // namespace quorvin
