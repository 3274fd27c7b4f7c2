/*
 * Reads lines, bytes and number tokens by looking one byte ahead. The reading operations go
 * through Peek, which refills the buffer once it is used up, and call Take only for a byte Peek
 * has just given. Peek and IsLineEnd both settle line_ends_, which does not change once it is
 * known.
 */
#include "files/text_reader.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/text.h"

namespace quorvin {

int TextReader::Peek() {
  if (Failed()) return -1;
  if (position_ == length_) {
    if (source_at_end_) return -1;
    ssize_t got;
    do {
      got = source_.Read(buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      failure_ = ReadFailure{ReadFailure::Kind::Host, errno};
      source_at_end_ = true;
      return -1;
    }
    if (got == 0) {
      source_at_end_ = true;
      return -1;
    }
    length_ = static_cast<std::size_t>(got);
    position_ = 0;
    // The whole buffer is searched, not just the next byte: if the first read gives "a", LF, "b",
    // CR, that LF is already an ordinary byte when it is reached.
    if (line_ends_ == LineEnds::NotKnown &&
        std::memchr(buffer_.data(), CarriageReturn, length_) != nullptr) {
      line_ends_ = LineEnds::CarriageReturn;
    }
  }
  return buffer_[position_];
}

bool TextReader::IsLineEnd(int byte) {
  if (byte == CarriageReturn) return true;
  if (byte != LineFeed) return false;
  if (line_ends_ == LineEnds::NotKnown) {
    // No CR in anything read so far, so the answer lies in what is left.
    int ahead;
    do {
      ahead = source_.CarriageReturnAhead();
    } while (ahead < 0 && errno == EINTR);
    if (ahead < 0) {
      failure_ = ReadFailure{ReadFailure::Kind::Host, errno};
      source_at_end_ = true;
      return true;
    }
    line_ends_ = ahead > 0 ? LineEnds::CarriageReturn : LineEnds::LineFeed;
  }
  return line_ends_ == LineEnds::LineFeed;
}

bool TextReader::AtEnd() {
  const int next = Peek();
  return next < 0 || next == EndOfText;
}

bool TextReader::AtLineEnd() {
  const int next = Peek();
  return next < 0 || next == EndOfText || IsLineEnd(next);
}

std::uint8_t TextReader::ReadByte() {
  const int next = Peek();
  if (next < 0) return EndOfText;
  Take();
  return static_cast<std::uint8_t>(next);
}

void TextReader::SkipLine() {
  for (;;) {
    const int next = Peek();
    if (next < 0 || next == EndOfText) return;
    const bool line_end = IsLineEnd(next);
    // IsLineEnd also answers true when the source fails, so this test keeps the byte from being
    // taken as a line end.
    if (Failed()) return;
    Take();
    if (next == CarriageReturn) {
      // This Peek may refill the buffer, so a CR and LF split between two reads still count as one
      // line end.
      if (Peek() == LineFeed) Take();
      return;
    }
    if (line_end) return;
  }
}

std::int32_t TextReader::ReadNumber() {
  int next;
  for (;;) {
    next = Peek();
    if (next < 0 || next == EndOfText) return 0;
    if (next > 0x20) break;
    Take();
  }
  std::string token;
  // A run of 40 digits gives a token of 32; the other 8 start the next ReadNumber.
  while (token.size() < MaxNumberToken) {
    next = Peek();
    if (next < 0 || next <= 0x20) break;
    token.push_back(static_cast<char>(next));
    Take();
  }
  const std::optional<std::int32_t> value = NumberValue(token);
  if (!value) {
    failure_ = ReadFailure{ReadFailure::Kind::MalformedNumber, 0};
    return 0;
  }
  return *value;
}

}  // namespace quorvin
