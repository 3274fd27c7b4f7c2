#include "files/text_reader.h"

#include <cerrno>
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
  }
  return buffer_[position_];
}

void TextReader::Take() {
  after_cr_ = buffer_[position_] == CarriageReturn;
  ++position_;
}

bool TextReader::IsLineEnd(int byte) const {
  return byte == CarriageReturn || (byte == LineFeed && !after_cr_);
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
    Take();
    if (next == CarriageReturn) {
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
