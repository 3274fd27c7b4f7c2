#include "convert/world_io.h"

#include "convert/pattern.h"
#include "convert/pattern_read.h"
#include "files/byte_stream.h"

namespace quorvin {

std::string FormatWorldFile(const WorldImage& world) {
  StringSink sink;
  WriteWorld(world, sink);
  return sink.Text();
}

WorldImage ParseWorldFile(std::string_view bytes) {
  MemorySource source(bytes);
  WorldRead read = ReadWorld(source);
  switch (read.end) {
    case WorldReadEnd::Read:
      break;
    case WorldReadEnd::TooBigForMemory:
      throw ConvertError(
          "the world file's size is refused: a world needs at least one column and one row "
          "and fewer than 65528 cells");
    case WorldReadEnd::TooBigForScreen:
      throw ConvertError("the world file's world cannot be shown on the 640 x 480 screen");
    case WorldReadEnd::Failed:
      // Memory is read without fail, so only the format itself can refuse. A
      // byte-order mark is refused as the program refuses it, and named.
      if (bytes.starts_with(ByteOrderMark)) {
        throw ConvertError(
            "a malformed number in the world file's header: it starts with a byte-order mark, "
            "which the program reads as part of the width");
      }
      throw ConvertError("a malformed number in the world file's header");
  }
  return std::move(read.world);
}

}  // namespace quorvin
