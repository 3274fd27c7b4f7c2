// The line editor's cursor mark, apart from the editing so that it can be
// drawn and checked on its own.
#pragma once

#include <cstdint>

namespace quorvin {

// Where one EditLine call edits: the field's top-left corner and the cursor.
struct LineField {
  int x0 = 0;
  int y0 = 0;
  // 1-based character position at which the next character is inserted.
  std::uint8_t position = 1;
};

// An XOR line CharW + 1 pixels long from (x, y) to the right; drawn twice it
// is gone. The write mode is back at CopyPut afterwards.
void XorCursorLine(int x, int y);
// Draws or removes the cursor mark under the field's current position, in the
// row just below the text.
void ToggleCursor(const LineField& field);

}  // namespace quorvin
