// The program's world and its file: loading the world file named by
// WorldFileName into the world store and the drawing style, and saving them
// back. The format itself is files/world_format.h; here are the size
// messages on the screen and the program's variables.
#pragma once

namespace quorvin {

// Reads the file named by WorldFileName into a new world (no world may be
// allocated): its size, generation, step delay, style and live cells (each
// of age 1), and fits the cells to the screen. Ends the program when the
// world is too large for memory (exit code 1) or for the screen (2), after a
// message and a key, or when a file operation fails.
void LoadWorld();
// Writes the world to the file named by WorldFileName, with the current
// Generation, StepDelay and CurrentStyle. Ends the program when a file
// operation fails.
void SaveWorld();

}  // namespace quorvin
