// Reads text back off the in-memory screen with the program's font, so a test
// can say "row 0 reads ..." instead of comparing pixels.
#pragma once

#include <cstdint>
#include <string>

namespace quorvin {

// Text rows and columns of the 640 x 480 screen in 8 x 8 cells.
inline constexpr int ScreenTextColumns = 80;
inline constexpr int ScreenTextRows = 60;

// Decodes `chars` 8 x 8 cells from pixel (x, y) rightwards. A cell whose lit
// pixels (any colour but 0) form exactly a printable glyph gives that
// character, a cell with nothing lit gives ' ', anything else '?'. Pixels off
// the screen count as unlit.
std::string ReadTextAt(int x, int y, int chars);

// Text row `row` (pixel rows row*8 .. row*8+7), all 80 columns, with the
// trailing blanks removed.
std::string ReadRow(int row);

// The colour of the lit pixels of the cell at (x, y): the first lit pixel in
// reading order, 0 when nothing is lit.
std::uint8_t TextColourAt(int x, int y);

}  // namespace quorvin
