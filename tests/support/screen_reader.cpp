/*
 * Recognises text by comparing lit pixels with the program's own font. Each cell is packed into a
 * Glyph and looked up in a table from glyph to character, built once on first use. Colour plays no
 * part in the match; TextColourAt reads it separately.
 */
#include "support/screen_reader.h"

#include <map>

#include "platform/font.h"
#include "platform/graphics.h"

namespace quorvin {

namespace {

std::uint8_t PixelOrBlack(int x, int y) {
  if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return 0;
  return GetPixel(x, y);
}

// The lit pixels of the cell at (x, y) as a glyph.
Glyph CellAt(int x, int y) {
  Glyph cell{};
  for (int row = 0; row < GlyphHeight; ++row) {
    std::uint8_t bits = 0;
    for (int column = 0; column < GlyphWidth; ++column) {
      // The leftmost pixel ends in the highest bit: a row of eight with only that pixel lit gives
      // 128.
      bits = static_cast<std::uint8_t>((bits << 1) | (PixelOrBlack(x + column, y + row) != 0));
    }
    cell[static_cast<std::size_t>(row)] = bits;
  }
  return cell;
}

// Printable glyphs back to their characters.
const std::map<Glyph, char>& GlyphToChar() {
  static const std::map<Glyph, char> table = [] {
    std::map<Glyph, char> glyphs;
    for (int byte = 32; byte <= 126; ++byte) {
      // emplace keeps the first entry, so if two characters share a glyph the lower code wins.
      glyphs.emplace(FontGlyph(static_cast<std::uint8_t>(byte)), static_cast<char>(byte));
    }
    return glyphs;
  }();
  return table;
}

}  // namespace

std::string ReadTextAt(int x, int y, int chars) {
  const auto& glyphs = GlyphToChar();
  std::string text;
  for (int i = 0; i < chars; ++i) {
    const auto found = glyphs.find(CellAt(x + i * GlyphWidth, y));
    text += found == glyphs.end() ? '?' : found->second;
  }
  return text;
}

std::string ReadRow(int row) {
  std::string text = ReadTextAt(0, row * GlyphHeight, ScreenTextColumns);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::uint8_t TextColourAt(int x, int y) {
  for (int row = 0; row < GlyphHeight; ++row) {
    for (int column = 0; column < GlyphWidth; ++column) {
      const std::uint8_t pixel = PixelOrBlack(x + column, y + row);
      if (pixel != 0) return pixel;
    }
  }
  return 0;
}

}  // namespace quorvin
