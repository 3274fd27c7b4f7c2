// The world file's text reader: bytes from a source through a 128-byte
// buffer, read as lines, bytes and number tokens.
//
// CR (0x0D) ends a line and an LF (0x0A) right after a CR belongs to that
// line end. A lone LF -- one that does not follow a CR -- ends a line as CR LF
// does, so files made with ordinary editors on this system read as their
// author meant. A CR LF file reads as before as long as every LF in it follows
// a CR; a stray LF inside a row now ends the line there. 0x1A marks the end
// of the text.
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
  // True when the next byte ends a line (CR, or a lone LF) or the text (0x1A,
  // or no byte left); takes nothing.
  bool AtLineEnd();
  // Takes and returns the next byte, whatever it is; 0x1A, taking nothing,
  // when no byte is left.
  std::uint8_t ReadByte();
  // Takes bytes up to and including the next line end (CR, then one LF if the
  // next byte is LF; or a lone LF). Stops before a 0x1A and when no byte is left.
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
  void Take();
  bool IsLineEnd(int byte) const;

  ByteSource& source_;
  std::array<std::uint8_t, TextBufferSize> buffer_{};
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  // The source has no more bytes.
  bool source_at_end_ = false;
  // The last byte taken was a CR, so an LF next belongs to its line end.
  bool after_cr_ = false;
  ReadFailure failure_;
};

}  // namespace quorvin
