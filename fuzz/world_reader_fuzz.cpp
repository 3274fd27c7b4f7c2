// Feeds any bytes to the world file reader. Whatever the bytes, the read
// either gives a sound world or ends in one of its refusals: no crash, no
// hang, no read outside a buffer. A world it gives, written again, reads back
// the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/byte_stream.h"
#include "files/world_format.h"
#include "fuzz_support.h"
#include "world/screen_fit.h"
#include "world/world.h"

namespace quorvin {
namespace {

bool SameWorld(const WorldImage& a, const WorldImage& b) {
  return a.width == b.width && a.height == b.height && a.live == b.live &&
         a.generation == b.generation && a.step_delay == b.step_delay && a.style == b.style;
}

void CheckWorld(const WorldImage& world) {
  Require(GridFits(world.width, world.height), "a world over the grid's limits was read");
  Require(CellSizeFor(world.width, world.height) > 0, "a world that does not fit the screen");
  Require(world.live.size() == std::size_t{world.width} * world.height,
          "the map has the wrong size");
  for (const std::uint8_t cell : world.live)
    Require(cell <= 1, "a cell neither alive nor dead");
  Require(static_cast<std::uint8_t>(world.style) <= 2, "no such style");
}

}  // namespace
}  // namespace quorvin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvin;
  const WorldRead read = ReadWorldOf(data, size);
  switch (read.end) {
    case WorldReadEnd::Read: {
      CheckWorld(read.world);
      StringSink written;
      WriteWorld(read.world, written);
      MemorySource again(written.Text());
      const WorldRead reread = ReadWorld(again);
      Require(reread.end == WorldReadEnd::Read, "a written world did not read back");
      Require(SameWorld(read.world, reread.world), "a written world read back differently");
      break;
    }
    case WorldReadEnd::Failed:
      // Memory never refuses a read: only the format can.
      Require(read.failure.kind == ReadFailure::Kind::MalformedNumber, "a failure from memory");
      break;
    case WorldReadEnd::TooBigForMemory:
      Require(!GridFits(read.world.width, read.world.height), "a size refused that fits");
      break;
    case WorldReadEnd::TooBigForScreen:
      Require(CellSizeFor(read.world.width, read.world.height) == 0, "a world refused that fits");
      break;
  }
  return 0;
}
