/*
 * Converts between the bytes of a world file and a WorldImage, in both directions. Reading goes
 * strictly forward through one TextReader, so the order of the calls is the file's layout, and the
 * writer must emit its lines in that same order. The header is checked in stages, and both size
 * refusals return before the cells are allocated. Writing sends the header as one block, then each
 * map row from a single reused buffer.
 */
#include "files/world_format.h"

#include <charconv>
#include <string>
#include <string_view>

#include "world/screen_fit.h"
#include "world/world.h"

namespace quorvin {
namespace {

// Keeps the value modulo 65536: -1 becomes 65535 and 65537 becomes 1.
std::uint16_t Low16(std::int32_t value) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

std::string_view StyleWord(DrawStyle style) {
  switch (style) {
    case DrawStyle::Cross:
      return "Cross";
    case DrawStyle::Status:
      return "Status";
    case DrawStyle::Block:
      break;
  }
  return "Block";
}

// A header line: the number, TAB, the label, CR LF.
template <typename Number>
void HeaderLine(std::string& text, Number value, std::string_view label) {
  // The longest number passed in, -2147483648, takes 11 characters, so the conversion cannot run
  // out of room.
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
  text += '\t';
  text += label;
  text += "\r\n";
}

}  // namespace

WorldRead ReadWorld(ByteSource& source) {
  TextReader reader(source);
  WorldRead read;
  WorldImage& world = read.world;
  // Ends the read when the reader failed: nothing after a failure counts.
  const auto failed = [&] {
    if (!reader.Failed()) return false;
    read.end = WorldReadEnd::Failed;
    read.failure = reader.Failure();
    return true;
  };

  world.width = Low16(reader.ReadNumber());
  reader.SkipLine();
  if (failed()) return read;
  world.height = Low16(reader.ReadNumber());
  reader.SkipLine();
  if (failed()) return read;
  world.generation = reader.ReadNumber();
  reader.SkipLine();
  if (failed()) return read;

  if (!GridFits(world.width, world.height)) {
    read.end = WorldReadEnd::TooBigForMemory;
    return read;
  }

  world.step_delay = Low16(reader.ReadNumber());
  reader.SkipLine();
  if (failed()) return read;
  const std::uint8_t style_byte = reader.ReadByte();
  reader.SkipLine();
  if (failed()) return read;

  if (CellSizeFor(world.width, world.height) == 0) {
    read.end = WorldReadEnd::TooBigForScreen;
    return read;
  }
  world.style = StyleForLetter(style_byte);

  reader.SkipLine();  // the title line, never compared
  world.live.assign(std::size_t{world.width} * world.height, 0);
  for (std::size_t y = 0; y < world.height && !reader.AtEnd(); ++y) {
    for (std::size_t x = 0; x < world.width; ++x) {
      // Tested before the byte is taken, so that a line end is left for SkipLine and never becomes
      // a cell.
      if (reader.AtLineEnd() || reader.AtEnd()) break;
      if (reader.ReadByte() != ' ') world.live[y * world.width + x] = 1;
    }
    reader.SkipLine();
  }
  // Cells stored before the failure stay in `world`, so a caller must look at `end` first.
  failed();  // a failure in the map ends the read all the same
  return read;
}

void WriteWorld(const WorldImage& world, ByteSink& sink) {
  std::string text;
  HeaderLine(text, world.width, ": World size X");
  HeaderLine(text, world.height, ": World size Y");
  HeaderLine(text, world.generation, ": Generation");
  HeaderLine(text, world.step_delay, ": Step delay");
  text += StyleWord(world.style);
  text += "\t: Drawing mode\r\nThe world itself:\r\n";
  sink.Write(text);
  // Row by row, so that a large world is never held twice.
  std::string row(std::size_t{world.width} + 2, ' ');
  row[world.width] = '\r';
  row[world.width + 1u] = '\n';
  // The 16-bit counters must pass the last row and column to stop, so both sides have to be below
  // 65535; GridFits ensures that for a world that was read.
  for (std::uint16_t y = 1; y <= world.height; ++y) {
    for (std::uint16_t x = 1; x <= world.width; ++x)
      row[x - 1u] = world.Alive(x, y) ? '*' : ' ';
    sink.Write(row);
  }
}

}  // namespace quorvin
