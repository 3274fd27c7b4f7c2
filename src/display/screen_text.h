// Starting the screen, its text metrics, text rows, texts over a black box
// and the status line.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvin {

// Height of a text row in pixels, measured from the font.
extern std::uint16_t CharH;
// Width of one character in pixels, measured from the font.
extern std::uint16_t CharW;
// The largest x coordinate of the screen.
extern std::uint16_t MaxX;
// Pixel rows of the world area; also the y of the top of the status line.
extern std::uint16_t AreaHeight;

// Starts graphics and measures the font. When graphics cannot start, the
// first measurement ends the program with exit code 1.
void InitScreen();
// The whole screen black, the current position at (0, 0).
void ClearScreen();
// Writes `text` at the current position, then moves to the start of the next row.
void WriteLine(std::string_view text);
// Writes `text` with its top-left corner at (x, y) over a black box one pixel
// wider and one row taller than the text; the current position ends just right
// of the text, the drawing colour is kept, the fill is left solid black.
void WriteAt(int x, int y, std::string_view text);
// Draws the whole status line in yellow (the generation slot left blank).
void ShowStatus(std::string_view file_name, std::uint16_t step_delay);
// Draws the generation number into its slot of the status line in yellow.
void ShowGeneration(std::int32_t generation);

// The metrics back at 0.
void ResetScreenTextState();

}  // namespace quorvin
