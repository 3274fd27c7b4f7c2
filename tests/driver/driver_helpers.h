// What the driver's tests look at on the screen: the status line, cells and
// the world area.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/cells.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "support/program_runner.h"
#include "support/screen_reader.h"

namespace quorvin {

// Texts of the program that the driver tests look for on the screen.
inline constexpr const char* EditorHelp =
    "Crsr:move; Space:edit cell; R:randomize; C:clear; Esc:exit; S:update file.";
inline constexpr const char* ExitQuestion = "Write new world to file? (Y/N) > ";

// Top pixel row of the status line on the 640 x 480 screen.
inline constexpr int StatusTop = 471;

// The status line as it reads with a generation number drawn in its slot.
inline std::string ExpectedStatus(std::string_view generation, std::uint16_t delay_ms,
                                  std::string_view file_name) {
  std::string line = "Generation: " + std::string(generation);
  line.resize(24, ' ');
  std::string millis = std::to_string(delay_ms % 1000);
  millis.insert(0, 3 - millis.size(), '0');
  line += "Step delay: " + std::to_string(delay_ms / 1000) + "." + millis + " sec       File: '" +
          std::string(file_name) + "'";
  if (line.size() > 80) line.resize(80);
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

// The generation number as the status line shows it.
inline std::string ShownGeneration() {
  std::string digits = ReadTextAt(12 * 8, StatusTop, 12);
  return digits.substr(0, digits.find(' '));
}

// The colour of the top-left pixel of cell (x, y).
inline std::uint8_t CellCornerColour(std::uint16_t x, std::uint16_t y) {
  const CellCorners corners = CellRect(x, y);
  return GetPixel(corners.x1, corners.y1);
}

// The colour of the pixel just right of the cell's top-left corner: lit in
// the Block style, black in the Cross style (it lies on neither diagonal).
inline std::uint8_t CellTopEdgeColour(std::uint16_t x, std::uint16_t y) {
  const CellCorners corners = CellRect(x, y);
  return GetPixel(corners.x1 + 1, corners.y1);
}

// True when every pixel above the status line is black.
inline bool WorldAreaBlank() {
  for (int y = 0; y < StatusTop; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      if (GetPixel(x, y) != Black) return false;
    }
  }
  return true;
}

// Paints columns 24-40 of the status line (where the step delay stands) red,
// so a test can tell whether the program drew the line again.
inline void ScribbleOverStatusLine() {
  SetFillStyle(SolidFill, Red);
  Bar(24 * 8, StatusTop, 41 * 8 - 1, ScreenHeight - 1);
}

// A world of `w` x `h` dead cells with `live` cells "x,y" set; rows as strings.
inline std::vector<std::string> MapRows(int w, int h,
                                        std::initializer_list<std::pair<int, int>> live) {
  std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(w, ' '));
  for (const auto& [x, y] : live) {
    rows[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)] = '*';
  }
  return rows;
}

}  // namespace quorvin
