// The converter's round trip on any world: bytes are read as a world file;
// a world that reads is turned into RLE and that RLE back into a world, which
// must be the world it came from (its cells on the same torus, its
// generation). Nothing may crash, hang or read outside a buffer on the way.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/pattern.h"
#include "convert/pattern_read.h"
#include "convert/pattern_write.h"
#include "convert/placement.h"
#include "files/byte_stream.h"
#include "files/world_format.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvin;
  const WorldRead read = ReadWorldOf(data, size);
  if (read.end != WorldReadEnd::Read) return 0;
  const WorldImage& world = read.world;
  try {
    const Pattern back = ReadRle(WriteRle(PatternOfWorld(world)));
    const WorldImage again = PlacePattern(back, PlacementRequest{});
    Require(again.width == world.width && again.height == world.height,
            "the RLE came back on another torus");
    Require(again.live == world.live, "the RLE came back with other cells");
    Require(again.generation == world.generation, "the RLE came back at another generation");
  } catch (const ConvertError&) {
    Require(false, "a world the program reads was refused on its way through RLE");
  }
  return 0;
}
