// Prints the program's font for the window tests, which read text back from
// screenshots: one line per printable character, its code in decimal, a
// blank, then its 64 pixels row by row, '#' lit and '.' unlit.
#include <cstdio>

#include "platform/font.h"

int main() {
  using namespace quorvin;
  for (int byte = 32; byte <= 126; ++byte) {
    const Glyph& glyph = FontGlyph(static_cast<std::uint8_t>(byte));
    std::printf("%d ", byte);
    for (const std::uint8_t row : glyph) {
      for (int column = GlyphWidth - 1; column >= 0; --column)
        std::putchar((row >> column & 1) != 0 ? '#' : '.');
    }
    std::putchar('\n');
  }
  return 0;
}
