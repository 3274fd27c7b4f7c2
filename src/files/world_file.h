// The world file on disk: reading the file named by WorldFileName into a
// world image, and writing one to it, under the file-error rule.
#pragma once

#include <string>
#include <string_view>

#include "files/world_format.h"

namespace quorvin {

// The current world file's name, at most 255 characters; empty until a world is chosen.
extern std::string WorldFileName;

// Reads the world file `name`. A failure to open or read it, or a malformed
// number, ends the program with its file error (CheckFileError); otherwise
// the file is closed and the read comes back: a world, or a size refusal.
WorldRead ReadWorldFile(std::string_view name);
// Writes `world` as the world file `name` (OpenForSaving: the old world or the
// new one is whole at every moment). A failure ends the program with its file
// error.
void WriteWorldFile(std::string_view name, const WorldImage& world);

// WorldFileName back to empty, the build's own host files in use, WorldFile
// closed (a leftover temporary file removed), the probe's file forgotten and
// notices on standard error.
void ResetWorldFileState();

}  // namespace quorvin
