// The run loop: wait, redraw, compute a generation and act on at most one key
// byte, cycle after cycle, until Esc.
#pragma once

#include <cstdint>

namespace quorvin {

// The key byte the run loop read last, as read (not upper-cased); 0 until a
// byte is read in the current run.
extern std::uint8_t LastKey;

// Runs the current world until the user presses Esc. The world must be
// allocated with Shown all 0; on return Cells and Generation are one
// generation ahead of the last frame drawn.
void RunLoop();

// LastKey back to 0.
void ResetRunLoopState();

}  // namespace quorvin
