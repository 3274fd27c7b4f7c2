// Inside the generation step: the world as the step keeps it between
// generations (one bit a cell), and the kernels (portable, SSSE3, AVX2) that
// do the whole-grid work.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vectors/kernel_target.h"
#include "world/world.h"

namespace quorvin::step {

// The shape the step works in. A world one cell wide has the same cells in
// the same order as a world as many cells wide and one high, and the same
// neighbours: the columns beside a cell's are its own, as the rows above and
// below are in the other. The step takes it as that world.
struct WorkShape {
  std::uint32_t w, h;
};
constexpr WorkShape WorkShapeOf(std::uint32_t w, std::uint32_t h) {
  return w == 1 ? WorkShape{h, 1} : WorkShape{w, h};
}

// The planes: live cells, and cells younger than MaxAge, one bit a cell. A
// row of the world is `words` 64-bit words (cell x of the row, from 0, is
// bit x % 64 of word x / 64; the bits past the row's end are 0). Each word
// column is kept top to bottom, `stride` words long: entry y (1..h) is row
// y, entry 0 a copy of row h and entry h + 1 a copy of row 1 (the rows above
// and below across the edge of the torus), and the last three entries give
// room for a kernel's last block of rows to run past the bottom (a block of
// up to 4 rows from row h reads entry h + 4). So word i of row y is
// plane[i * stride + y].
//
// Beside the planes, the step keeps for every word of every row whether the
// next step needs to work it out, as bytes 0 or 1 (the marks): for each word
// column `mark_bytes` of them, entry y for row y (entries 0 and h + 1 are
// room for marks on their way to rows h and 1), then 0s. A word needs
// working out only when the cells its next generation depends on differ
// from two generations before; otherwise its next generation is the one
// before the current, as in the ash of a soup, where all that moves blinks
// with a period of 2.
struct Layout {
  WorkShape shape;
  std::uint32_t words, stride;
  std::size_t plane_words;     // of each of the four planes
  std::size_t chunk_capacity;  // entries of the list of whole chunks to age
  std::size_t edge_capacity;   // and of the list of shorter ones
  std::size_t mark_bytes;      // of each word column of each of the two sets of marks
  // Where each part starts in the working room, in bytes (two sets of
  // lists, list_bytes each).
  std::size_t planes_at, lists_at, list_bytes, marks_at, bytes;
};

constexpr Layout LayoutOf(std::uint32_t world_w, std::uint32_t world_h) {
  Layout layout{};
  layout.shape = WorkShapeOf(world_w, world_h);
  const std::size_t w = layout.shape.w;
  const std::size_t h = layout.shape.h;
  layout.words = static_cast<std::uint32_t>((w + 63) / 64);
  layout.stride = static_cast<std::uint32_t>(h + 5);
  layout.plane_words = std::size_t{layout.words} * layout.stride;
  // Every run of 16 cells of a row, and room for a kernel to write 8 past the last.
  layout.chunk_capacity = h * ((w + 15) / 16) + 16;
  layout.edge_capacity = h + 16;
  layout.mark_bytes = (h + 2 + 32 + 31) / 32 * 32;
  // The list of the cell-by-cell step first (16 bits a cell), then the rest
  // on 32-byte boundaries.
  const auto up = [](std::size_t bytes) { return (bytes + 31) / 32 * 32; };
  layout.planes_at = up(2 * w * h);
  layout.lists_at = layout.planes_at + 4 * 8 * layout.plane_words;
  layout.list_bytes = up(8 * layout.chunk_capacity + 8 * layout.edge_capacity);
  layout.marks_at = layout.lists_at + 2 * layout.list_bytes;
  layout.bytes =
      layout.marks_at + 2 * layout.words * layout.mark_bytes + 32;  // 32 for the alignment
  return layout;
}

// What a step does with the marks: nothing (they are then no longer
// known), mark the words the next step needs, or also skip the words that
// this one does not need.
enum class MarkUse : std::uint8_t { None, Write, Skip };

// The step's state as the kernels see it.
struct Planes {
  WorkShape shape;
  std::uint32_t words, stride;
  std::uint64_t* alive;       // the current generation
  std::uint64_t* previous;    // the one before (when a step has run since the world was read)
  std::uint64_t* next;        // room for the next one
  std::uint64_t* young;       // at least the live cells of an age below MaxAge (rows 1..h)
  std::uint8_t* needed;       // the words this step needs to work out
  std::uint8_t* next_needed;  // room for those the next step needs
  MarkUse mark_use;           // Write needs `previous`, Skip also `needed`
  std::uint8_t* lists;        // the lists of chunks to age
  const Layout* layout;
};

// How long the lists of chunks to age are (and how long the shorter chunks
// at the rows' ends), in how many words of blocks the
// rule was worked out (rather than taken from two generations before), and
// how many of those differ from two generations before (when it marked the
// words the next step needs).
struct Listed {
  std::uint32_t whole = 0, edges = 0;
  std::uint32_t short_length = 0;  // cells of each of the shorter chunks
  std::uint32_t words = 0, worked_out = 0, moving = 0;
};

// For every byte value: the positions of its set bits, lowest first, one to
// a byte (the bytes past the last are 0), and how many there are.
inline constexpr auto SetBits = [] {
  struct Table {
    std::uint64_t positions[256];
    std::uint8_t count[256];
  } table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned n = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if ((value >> bit & 1) != 0) table.positions[value] |= std::uint64_t{bit} << (8 * n++);
    }
    table.count[value] = static_cast<std::uint8_t>(n);
  }
  return table;
}();

// Makes the step take the world over from the grids at its next run: Counts
// was rewritten, or the world replaced.
void ForgetPlanes();

// The kernels of each instruction set, called by name (not through pointers,
// so that the browser build's Asyncify sees they never wait):
//   LoadPlanes      alive and young (exactly) from Cells, with the copied
//                   rows, and the rooms past the bottom and the marks cleared
//   RecountYoung    young exactly from Cells
//   CountsMatch     whether `counts` holds the neighbour counts of `alive`
//   WriteCounts     the neighbour counts of `alive` into `counts`
//   PlanNext        the rule from `alive` into `next` and the marks, with
//                   the copied rows, `young` carried on, and the lists of
//                   the chunks in which a cell is born, dies or grows older
//   AgeListed       the new ages into Cells from such lists
//   AgeListedOver   the ages `years` (2..MaxAge) generations on from the
//                   lists of the current generation of a world that
//                   repeats every two
#define QUORVIN_STEP_KERNELS_OF(set)                                  \
  namespace set {                                                     \
  void LoadPlanes(const Planes& planes);                              \
  void RecountYoung(const Planes& planes);                            \
  bool CountsMatch(const Planes& planes, const std::uint8_t* counts); \
  void WriteCounts(const Planes& planes, std::uint8_t* counts);       \
  Listed PlanNext(const Planes& planes);                              \
  void AgeListed(const Planes& planes, const Listed& listed);         \
  void AgeListedOver(const Planes& planes, const Listed& listed,      \
                     std::uint32_t years);                            \
  }
QUORVIN_STEP_KERNELS_OF(portable)
#if defined(QUORVIN_HAS_128_BIT_KERNELS)
QUORVIN_STEP_KERNELS_OF(ssse3)
#endif
#if defined(QUORVIN_HAS_256_BIT_KERNELS)
QUORVIN_STEP_KERNELS_OF(avx2)
#endif
#undef QUORVIN_STEP_KERNELS_OF

}  // namespace quorvin::step
