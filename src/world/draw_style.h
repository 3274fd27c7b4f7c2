// How a world's live cells are drawn, as the world file and the new-world
// dialog name it.
#pragma once

#include <cstdint>

namespace quorvin {

// How live cells are drawn.
enum class DrawStyle : std::uint8_t {
  Block = 0,   // filled squares
  Cross = 1,   // the two diagonals
  Status = 2,  // nothing: only the status line
};

// The style a letter names, as in the world file and the new-world dialog:
// S (or s) Status, C (or c) Cross, anything else Block.
constexpr DrawStyle StyleForLetter(std::uint8_t letter) {
  switch (letter) {
    case 'S':
    case 's':
      return DrawStyle::Status;
    case 'C':
    case 'c':
      return DrawStyle::Cross;
    default:
      return DrawStyle::Block;
  }
}

}  // namespace quorvin
