// The world file: reading it into the world and writing the world back.
#pragma once

#include <string>

namespace quorvin {

// The current world file's name, at most 255 characters; empty until a world is chosen.
extern std::string WorldFileName;

// Reads the file named by WorldFileName into a new world (no world may be
// allocated). Ends the program when the world is too large for memory (exit
// code 1) or for the screen (2), or when a file operation fails.
void LoadWorld();
// Writes the world to the file named by WorldFileName, with the current
// Generation, StepDelay and CurrentStyle. Ends the program when a file operation fails.
void SaveWorld();

// WorldFileName back to empty, WorldFile closed (a leftover temporary file
// removed), the probe's file forgotten and the standard host calls in use.
void ResetWorldFileState();

}  // namespace quorvin
