// The file-error rule: every file operation leaves a pending error code, and
// CheckFileError, run right after it, ends the program when the code is not 0.
#pragma once

#include <string>

namespace quorvin {

// Ends the program with the pending error code, if there is one, after the
// report line "Runtime error NNN ..." on the console.
void CheckFileError();

// The pending code back to 0.
void ResetFileErrorState();

}  // namespace quorvin
