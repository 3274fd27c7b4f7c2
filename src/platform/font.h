// The program's own 8 x 8 bitmap font.
#pragma once

#include <array>
#include <cstdint>

namespace quorvin {

inline constexpr int GlyphWidth = 8;
inline constexpr int GlyphHeight = 8;

// Eight rows, top first; bit 7 of a row is the leftmost pixel.
using Glyph = std::array<std::uint8_t, GlyphHeight>;

// The glyph of a byte. Printable ASCII (32..126) has its own glyphs; every
// other byte gets a visible placeholder box.
const Glyph& FontGlyph(std::uint8_t byte);

}  // namespace quorvin
