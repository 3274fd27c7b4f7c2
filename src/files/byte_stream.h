// Where the world file format reads its bytes from and writes them to: a
// file, or memory. The format knows nothing else of either.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvin {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer`: the number read, 0 when no byte
  // is left, or -1 with the host's error in errno.
  virtual ssize_t Read(std::uint8_t* buffer, std::size_t size) = 0;
  // Whether a CR (0x0D) lies among the bytes not read yet, looked for without
  // taking them: 1 when one does, 0 when none does, -1 with the host's error
  // in errno. The reader asks once, to learn how the text ends its lines.
  virtual int CarriageReturnAhead() = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes `bytes`. A sink that fails keeps its failure for its owner to see.
  virtual void Write(std::string_view bytes) = 0;
};

// Bytes held in memory, read from the start.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  ssize_t Read(std::uint8_t* buffer, std::size_t size) override {
    const std::string_view part = bytes_.substr(0, size);
    std::memcpy(buffer, part.data(), part.size());
    bytes_.remove_prefix(part.size());
    return static_cast<ssize_t>(part.size());
  }
  int CarriageReturnAhead() override { return bytes_.find('\r') != std::string_view::npos ? 1 : 0; }

 private:
  std::string_view bytes_;
};

// Collects what is written in a string.
class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { text_.append(bytes); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace quorvin
