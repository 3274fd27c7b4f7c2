// The file-error rule: every file operation leaves a pending error code, and
// CheckFileError, run right after it, ends the program when the code is not 0.
// While a code is pending, further reads and writes of the world file do nothing.
#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// The exit codes of file errors. Host errors are mapped onto the classic codes
// (docs/file-errors.md has the table).
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
// Another program kept its turn on the file (saving it) longer than a save
// or a load waits (save_turns.h).
inline constexpr int LockViolation = 33;
inline constexpr int DiskFull = 101;  // also any write that wrote fewer bytes than asked
inline constexpr int MalformedNumber = 106;
inline constexpr int OtherFileError = 162;  // every host error not named above

// Ends the program with the pending error code, if there is one, after the
// report line "Runtime error NNN ..." on the console.
void CheckFileError();

// The pending code back to 0.
void ResetFileErrorState();

// Makes `code` pending, unless a code is pending already (the first failure
// is the one reported). `operation` ("reading", "writing", ...) and
// `file_name` say where it failed, `detail` what went wrong.
void SetFileError(int code, std::string_view operation, std::string_view file_name,
                  std::string_view detail);
// SetFileError for the host error `errno_value` of an operation on `file_name`.
void SetHostFileError(int errno_value, std::string_view operation, std::string_view file_name);
// The code pending now, 0 when none.
int PendingFileError();
// Returns the pending code and clears it (the rule suspended, as a probe does).
int TakeFileError();
// The exit code for the host error `errno_value` of an operation on `file_name`.
int FileErrorCode(int errno_value, std::string_view file_name);
// The report line for the pending error: "Runtime error 106 reading 'big.wld':
// malformed number". Empty when no code is pending.
std::string FileErrorReport();

}  // namespace quorvin
