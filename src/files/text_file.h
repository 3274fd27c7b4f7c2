// WorldFile: the text file the world is read from and written to, through a
// 128-byte buffer. Every operation leaves its failure pending (file_error.h).
//
// Reading: CR (0x0D) ends a line and an LF (0x0A) right after a CR belongs to
// that line end. A lone LF -- one that does not follow a CR -- ends a line as
// CR LF does, so files made with ordinary editors on this system read as
// their author meant. A CR LF file reads as before as long as every LF in it
// follows a CR; a stray LF inside a row now ends the line there. 0x1A marks
// the end of the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvin {

inline constexpr std::uint8_t CarriageReturn = 0x0D;
inline constexpr std::uint8_t LineFeed = 0x0A;
inline constexpr std::uint8_t EndOfText = 0x1A;
inline constexpr std::size_t WorldFileBufferSize = 128;
// A number token is cut after this many bytes; the rest stays in the file.
inline constexpr std::size_t MaxNumberToken = 32;

// Opens WorldFile for reading on `name` (read-only: the file is not changed).
void OpenForReading(std::string_view name);
// Opens WorldFile for saving the world under `name`, so that the old world
// or the new one is whole at every moment and the file stays what it was.
// Symbolic links are followed (not one another user planted in a shared
// sticky directory). A new file, or one the rename keeps everything of (one
// link, owner, group, mode, extended attributes, a rename allowed), is
// written as a temporary file beside it that replaces it at CloseWorldFile.
// Any other regular file is written in place after a whole copy of its old
// contents was made (beside it, or in the temporary directory), which goes
// once the new contents are on the disk. A device or pipe is written as it
// is. A file without write permission bits is refused (code 5) for everyone.
void OpenForSaving(std::string_view name);
// Writes out the buffer and closes WorldFile. What a save wrote is made
// durable; a temporary file is then renamed over its target, and a backup of
// the old contents removed.
void CloseWorldFile();
// Gives up an open WorldFile, as the program is about to end: it is closed,
// and a temporary file is removed (the target stays as it was). Returns the
// backup of an in-place save that did not finish, which holds the old world
// and is kept; empty when there is none.
std::string AbandonWorldFile();
bool WorldFileOpen();

// True when the next byte is 0x1A or no byte is left; takes nothing.
bool AtEnd();
// True when the next byte ends a line (CR, or a lone LF) or the text (0x1A,
// or no byte left); takes nothing.
bool AtLineEnd();
// Takes and returns the next byte, whatever it is; 0x1A, taking nothing, when
// no byte is left.
std::uint8_t ReadByte();
// Takes bytes up to and including the next line end (CR, then one LF if the
// next byte is LF; or a lone LF). Stops before a 0x1A and when no byte is left.
void SkipLine();
// Skips blanks, control bytes and line ends, then reads one token of at most
// 32 bytes above 0x20 as a signed 32-bit number: an optional sign, then
// decimal digits or "$" and hexadecimal digits. 0 when the text ends first.
// Any other token leaves code 106 pending and reads as 0.
std::int32_t ReadNumber();

void WriteByte(std::uint8_t byte);
void WriteText(std::string_view text);
void WriteUnsigned(std::uint32_t value);
void WriteSigned(std::int32_t value);
// CR LF.
void WriteLineEnd();

// WorldFile closed (a leftover temporary file removed), the standard host
// calls back. Part of ResetWorldFileState.
void ResetTextFileState();

}  // namespace quorvin
