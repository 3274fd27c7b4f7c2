// Inside the redraw pass: the vector kernels that redraw Block cells of one
// or two pixels straight into the screen's pixels.
#pragma once

#include <cstdint>

#include "vectors/kernel_target.h"

namespace quorvin::redraw {

// The pixels a pass wrote: the box around every cell it drew or erased.
struct Touched {
  int left, top, right, bottom;  // right < 0 while nothing was written
};

// One set of kernels. Each redraws every row of the world in Block cells of
// `cell_size` (1 or 2) pixels into `pixels` (ScreenWidth bytes a row), steps
// the display ages and widens `touched` by what it wrote. The world must be
// at least `lanes` cells wide and fit the screen. With `ages_shown`, every
// cell's pixels are known to show the colour of its display age: a cell that
// keeps its age may then be written again in that same colour, which spares
// reading the pixels back.
struct KernelSet {
  std::uint32_t lanes;  // cells done together
  void (*redraw)(std::uint8_t* pixels, int cell_size, bool ages_shown, Touched& touched);
};

#if defined(QUORVIN_HAS_128_BIT_KERNELS)
namespace ssse3 {
extern const KernelSet Kernels;
}
#endif
#if defined(QUORVIN_HAS_256_BIT_KERNELS)
namespace avx2 {
extern const KernelSet Kernels;
}
#endif

}  // namespace quorvin::redraw
