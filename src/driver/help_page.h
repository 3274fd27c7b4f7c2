// The help page: the keys of the run loop, the world file's layout and where
// to send remarks, shown until a key byte arrives.
#pragma once

namespace quorvin {

// Fills the screen with the help page and takes exactly one key byte. Leaves
// the drawing colour yellow and the current position at the start of the row
// below the page.
void ShowHelp();

}  // namespace quorvin
