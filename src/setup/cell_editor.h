// The cell editor: the world drawn as blocks under a blinking cursor.
#pragma once

namespace quorvin {

// Lets the user change the world cell by cell until Esc. On return Shown is
// all 0, Counts matches Cells, Generation is 0 and the style is as on entry.
void EditWorld();

}  // namespace quorvin
