// The 16 standard VGA colours, in the order of their palette numbers
// (graphics.h). The window shows them and screenshots record them.
#pragma once

#include <array>
#include <cstdint>

namespace quorvin {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

inline constexpr std::array<Rgb, 16> VgaPalette = {{
    {0x00, 0x00, 0x00},  // Black
    {0x00, 0x00, 0xAA},  // Blue
    {0x00, 0xAA, 0x00},  // Green
    {0x00, 0xAA, 0xAA},  // Cyan
    {0xAA, 0x00, 0x00},  // Red
    {0xAA, 0x00, 0xAA},  // Magenta
    {0xAA, 0x55, 0x00},  // Brown
    {0xAA, 0xAA, 0xAA},  // LightGray
    {0x55, 0x55, 0x55},  // DarkGray
    {0x55, 0x55, 0xFF},  // LightBlue
    {0x55, 0xFF, 0x55},  // LightGreen
    {0x55, 0xFF, 0xFF},  // LightCyan
    {0xFF, 0x55, 0x55},  // LightRed
    {0xFF, 0x55, 0xFF},  // LightMagenta
    {0xFF, 0xFF, 0x55},  // Yellow
    {0xFF, 0xFF, 0xFF},  // White
}};

// The 16 colours packed as 32-bit pixels, opaque: red, green and blue shifted
// left by the given bits, the top byte 0xFF (alpha).
constexpr std::array<std::uint32_t, 16> PackedPalette(int red_shift, int green_shift,
                                                      int blue_shift) {
  std::array<std::uint32_t, 16> packed{};
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const Rgb colour = VgaPalette[i];
    packed[i] = 0xFF000000u | std::uint32_t{colour.red} << red_shift |
                std::uint32_t{colour.green} << green_shift |
                std::uint32_t{colour.blue} << blue_shift;
  }
  return packed;
}

}  // namespace quorvin
