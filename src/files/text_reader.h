// The world file's text reader: bytes from a source through a 128-byte
// buffer, read as lines, bytes and number tokens.
//
// A text that holds a CR (0x0D) anywhere is read as the program has always
// read it: CR ends a line, an LF (0x0A) right after a CR belongs to that line
// end, and an LF anywhere else is an ordinary byte (in a map row, a live
// cell). Only a text with no CR at all ends its lines with LF, so that files
// made with ordinary editors on this system read as their author meant. Until
// a CR is read the kind is not known; at an LF before any CR the reader asks
// its source whether a CR lies ahead (once), so that a file need never be held
// whole and a CR LF file costs nothing. 0x1A marks the end of the text.
//
// The first failure (a read the source refused, or a malformed number) is
// kept, and from then on the reader reads nothing: every operation gives what
// it gives at the end of the text. Its owner tests for a failure after each
// step that must not go on after one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "files/byte_stream.h"

namespace quorvin {

inline constexpr std::uint8_t CarriageReturn = 0x0D;
inline constexpr std::uint8_t LineFeed = 0x0A;
inline constexpr std::uint8_t EndOfText = 0x1A;
inline constexpr std::size_t TextBufferSize = 128;
// A number token is cut after this many bytes; the rest stays in the text.
inline constexpr std::size_t MaxNumberToken = 32;

// What stopped a reader.
struct ReadFailure {
  enum class Kind : std::uint8_t { None, Host, MalformedNumber };
  Kind kind = Kind::None;
  int host_error = 0;  // errno of a Host failure
};

class TextReader {
 public:
  explicit TextReader(ByteSource& source) : source_(source) {}

  // True when the next byte is 0x1A or no byte is left; takes nothing.
  bool AtEnd();
  // True when the next byte ends a line (CR; LF in a text without a CR) or the
  // text (0x1A, or no byte left); takes nothing.
  bool AtLineEnd();
  // Takes and returns the next byte, whatever it is; 0x1A, taking nothing,
  // when no byte is left.
  std::uint8_t ReadByte();
  // Takes bytes up to and including the next line end (CR, then one LF if the
  // next byte is LF; in a text without a CR, LF). Stops before a 0x1A and when
  // no byte is left.
  void SkipLine();
  // Skips blanks, control bytes and line ends, then reads one token of at most
  // 32 bytes above 0x20 as a number (NumberValue in platform/text.h). 0 when
  // the text ends first. Any other token is a MalformedNumber failure and reads as 0.
  std::int32_t ReadNumber();

  bool Failed() const { return failure_.kind != ReadFailure::Kind::None; }
  const ReadFailure& Failure() const { return failure_; }

 private:
  // The next byte (0..255) without taking it; -1 when none is left or after a failure.
  int Peek();
  // Takes the byte Peek returned.
  void Take() { ++position_; }
  // Whether `byte`, the next one, ends a line; may ask the source how lines
  // end (a failure to answer is kept, and then the text has ended).
  bool IsLineEnd(int byte);

  ByteSource& source_;
  std::array<std::uint8_t, TextBufferSize> buffer_{};
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  // The source has no more bytes.
  bool source_at_end_ = false;
  // How the text ends its lines: known once a CR was read into the buffer,
  // or once the source was asked at the first LF.
  enum class LineEnds : std::uint8_t { NotKnown, CarriageReturn, LineFeed };
  LineEnds line_ends_ = LineEnds::NotKnown;
  ReadFailure failure_;
};

}  // namespace quorvin
