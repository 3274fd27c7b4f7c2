// The world file format, pure: a reader from bytes to a world image and a
// writer from a world image to bytes. It knows no screen, no file and none of
// the program's variables; the program (LoadWorld, SaveWorld) and the
// converter each bring their own bytes and do their own with the result.
//
// The file, as written, every line ending in CR LF:
//   W TAB ": World size X"
//   H TAB ": World size Y"
//   generation TAB ": Generation"      (signed)
//   delay TAB ": Step delay"
//   Block | Cross | Status TAB ": Drawing mode"
//   "The world itself:"
//   H rows of exactly W bytes, "*" alive and " " dead
// Only the number at the start of the first four lines and the first byte
// of the fifth are read; the rest of those lines and the title are skipped.
// A file that holds a CR anywhere ends its lines with CR (an LF right after
// one belongs to it, any other LF is an ordinary byte); a file without any CR
// ends them with LF (text_reader.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/byte_stream.h"
#include "files/text_reader.h"
#include "world/draw_style.h"

namespace quorvin {

// A whole world as its file holds it.
struct WorldImage {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // One byte per cell, row by row: 1 alive, 0 dead.
  std::vector<std::uint8_t> live;
  std::int32_t generation = 0;
  std::uint16_t step_delay = 0;
  DrawStyle style = DrawStyle::Block;

  // Cell (x, y), 1-based as in the world store.
  bool Alive(std::uint16_t x, std::uint16_t y) const {
    return live[static_cast<std::size_t>(y - 1) * width + (x - 1)] != 0;
  }
};

// How a read ended. The two size refusals come at the points of the file
// where the program has always made them: the grid's size right after the
// generation (before the delay is read), the screen's after the style byte.
enum class WorldReadEnd : std::uint8_t {
  Read,             // `world` holds the world
  Failed,           // `failure` says why: the source refused, or a malformed number
  TooBigForMemory,  // no grid of W x H (GridFits): a side of 0, or 65528 cells or more
  TooBigForScreen,  // no cell size for W x H (CellSizeFor)
};

struct WorldRead {
  WorldReadEnd end = WorldReadEnd::Read;
  ReadFailure failure;
  WorldImage world;  // on a refusal, only the sizes read so far (no cells)
};

// Reads a world file from `source`. Sizes wrap to their low 16 bits (-1 gives
// 65535), so does the delay; a short map row leaves the rest of its row dead,
// a long one is cut at W, rows missing at the end stay dead, and every byte
// of a row other than a blank (up to its line end or 0x1A) is a live cell, an
// LF in a file with CR line ends included.
WorldRead ReadWorld(ByteSource& source);

// Writes `world` as its world file into `sink`.
void WriteWorld(const WorldImage& world, ByteSink& sink);

}  // namespace quorvin
