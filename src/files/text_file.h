// WorldFile: the text file the world is read from and written to, through a
// 128-byte buffer. Every operation leaves its failure pending (file_error.h).
//
// Reading: CR (0x0D) ends a line and an LF (0x0A) right after a CR belongs to
// that line end. A lone LF -- one that does not follow a CR -- ends a line as
// CR LF does, so files made with ordinary editors on this system read as
// their author meant; in a CR LF file every LF follows a CR, so those files
// read exactly as before. 0x1A marks the end of the text.
#pragma once

#include <cstdint>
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
// Opens WorldFile for writing on `name`: created, or emptied when it exists.
void OpenForWriting(std::string_view name);
// Opens WorldFile for writing on a new temporary file beside `target` whose
// contents will replace the target's at CloseWorldFile. False, with nothing
// made and nothing pending, when no such file can be made there: the
// directory is not writable, or the target is not a regular file.
bool OpenForReplacing(std::string_view target);
// Writes out the buffer and closes WorldFile. A temporary file is made
// durable and renamed over its target, keeping the target's permission bits.
void CloseWorldFile();
// Gives up an open WorldFile, as the program is about to end: it is closed,
// and a temporary file is removed (the target stays as it was).
void AbandonWorldFile();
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
