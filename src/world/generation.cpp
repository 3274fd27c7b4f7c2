// The generation step, done in two passes.
//
// The rule pass reads Cells and Counts as one array, 16 cells at a time: the
// new age of a cell depends only on its own age and count, never on where it
// sits, so rows and wrapping play no part here. It writes the new ages and
// notes which cells were born or died.
//
// The count pass then brings Counts up to date around those cells, adding 1
// (birth) or 255 (death) to the count of each of the eight neighbour offsets,
// exactly as AddToNeighbours would. The additions are taken modulo 256 and
// commute, and no cell's outcome in the rule pass depends on them, so doing
// them after the whole rule pass gives the same bytes as doing them into
// NextCounts during it. When few cells change, their positions go into a list
// and each is applied on its own. When many change, the rule pass writes a
// grid of changes (0, 1 or 255 per cell) into NextCounts instead, and one
// branch-free pass over the rows adds each cell's eight neighbour changes.
//
// Both ways of applying follow the eight offsets with the wrap rule of the
// torus, so one- and two-cell wide or high worlds get a cell's change once per
// offset that reaches it, as the neighbour counts require.
#include "world/generation.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "world/world.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvin {
namespace {

// The rule on 16 cells: writes the new ages over `cells` and, when `changes`
// is not null, 1 for each birth, 255 for each death and 0 elsewhere into it.
// Returns a mask with bit k set when cell k was born or died.
inline std::uint32_t StepSixteen(std::uint8_t* cells, const std::uint8_t* counts,
                                 std::uint8_t* changes) {
#if defined(__SSE2__)
  const __m128i age = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
  const __m128i count = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts));
  const __m128i one = _mm_set1_epi8(1);
  const __m128i dead = _mm_cmpeq_epi8(age, _mm_setzero_si128());
  const __m128i lives =
      _mm_or_si128(_mm_cmpeq_epi8(count, _mm_set1_epi8(3)),
                   _mm_andnot_si128(dead, _mm_cmpeq_epi8(count, _mm_set1_epi8(2))));
  // A cell that lives gets one more year (up to 255, a birth gets 1); any other gets 0.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cells),
                   _mm_and_si128(_mm_adds_epu8(age, one), lives));
  // All ones where the cell stays as it was: alive and lives on, or dead and stays dead.
  const __m128i same = _mm_xor_si128(lives, dead);
  if (changes != nullptr) {
    const __m128i born = _mm_and_si128(_mm_and_si128(lives, dead), one);
    const __m128i died = _mm_andnot_si128(_mm_or_si128(lives, dead), _mm_set1_epi8(-1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(changes), _mm_or_si128(born, died));
  }
  return ~static_cast<std::uint32_t>(_mm_movemask_epi8(same)) & 0xFFFFu;
#else
  std::uint32_t mask = 0;
  for (int k = 0; k < 16; ++k) {
    const std::uint8_t age = cells[k];
    const std::uint8_t count = counts[k];
    const bool lives = count == 3 || (count == 2 && age != 0);
    cells[k] = lives ? static_cast<std::uint8_t>(age < MaxAge ? age + 1 : MaxAge) : 0;
    const bool changed = lives == (age == 0);
    if (changes != nullptr) changes[k] = changed ? (lives ? 1 : 255) : 0;
    mask |= static_cast<std::uint32_t>(changed) << k;
  }
  return mask;
#endif
}

// True when none of the 32 cells is alive and none has a count above 0, so
// that nothing among them can change.
inline bool QuietThirtyTwo(const std::uint8_t* cells, const std::uint8_t* counts) {
#if defined(__SSE2__)
  const __m128i any =
      _mm_or_si128(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 16))),
                   _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + 16))));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
#else
  std::uint64_t words[8];
  std::memcpy(words, cells, 32);
  std::memcpy(words + 4, counts, 32);
  std::uint64_t any = 0;
  for (std::uint64_t word : words)
    any |= word;
  return any == 0;
#endif
}

// Where the rule pass leaves the cells that were born or died.
struct ChangeRecord {
  std::uint16_t* list;     // positions, in rising order, while `grid` is null
  std::uint32_t listed;    // entries in `list`
  std::uint32_t capacity;  // beyond this many, the changes go into a grid instead
  std::uint8_t* grid;      // 0, 1 or 255 for every cell once the record switched to it
};

// Adds the changes of one block (mask bit k for cell start + k) to the list,
// switching to the change grid when the list grows past its capacity.
inline void Record(ChangeRecord& record, std::uint32_t start, std::uint64_t mask,
                   std::uint8_t* change_grid) {
  while (mask != 0) {
    record.list[record.listed++] = static_cast<std::uint16_t>(start + std::countr_zero(mask));
    mask &= mask - 1;
  }
  if (record.listed > record.capacity) {
    // Everything before this block is already written to Cells: rebuild its
    // changes from the list and the new ages (1 for a birth, 0 for a death).
    record.grid = change_grid;
    std::memset(change_grid, 0, start + 64);
    for (std::uint32_t k = 0; k < record.listed; ++k) {
      const std::uint16_t position = record.list[k];
      change_grid[position] = Cells[position] != 0 ? 1 : 255;
    }
  }
}

// The rule over every cell; fills `record`.
void RulePass(ChangeRecord& record, std::uint8_t* change_grid) {
  const std::uint32_t size = GridSize;
  std::uint32_t start = 0;
  for (; start + 64 <= size; start += 64) {
    std::uint8_t* cells = Cells + start;
    const std::uint8_t* counts = Counts + start;
    std::uint8_t* changes = record.grid != nullptr ? record.grid + start : nullptr;
    std::uint64_t mask = 0;
    for (std::uint32_t half = 0; half < 64; half += 32) {
      if (QuietThirtyTwo(cells + half, counts + half)) {
        if (changes != nullptr) std::memset(changes + half, 0, 32);
        continue;
      }
      for (std::uint32_t part = half; part < half + 32; part += 16) {
        mask |= static_cast<std::uint64_t>(StepSixteen(
                    cells + part, counts + part, changes != nullptr ? changes + part : nullptr))
                << part;
      }
    }
    if (mask != 0 && record.grid == nullptr) Record(record, start, mask, change_grid);
  }
  // The last cells, through a padded block: dead cells with count 0 never change.
  for (; start < size; start += 16) {
    const std::uint32_t length = size - start < 16 ? size - start : 16;
    std::uint8_t cells[16] = {};
    std::uint8_t counts[16] = {};
    std::uint8_t changes[16];
    std::memcpy(cells, Cells + start, length);
    std::memcpy(counts, Counts + start, length);
    const std::uint32_t mask = StepSixteen(cells, counts, changes);
    std::memcpy(Cells + start, cells, length);
    if (record.grid != nullptr) {
      std::memcpy(record.grid + start, changes, length);
    } else if (mask != 0) {
      std::uint32_t bits = mask;
      while (bits != 0) {
        record.list[record.listed++] = static_cast<std::uint16_t>(start + std::countr_zero(bits));
        bits &= bits - 1;
      }
    }
  }
}

// Applies listed changes one by one, each to the counts of its eight offsets.
void ApplyList(const std::uint16_t* list, std::uint32_t listed) {
  const std::uint32_t w = WorldWidth;
  const std::uint32_t last_row = GridSize - w;
  std::uint32_t row = 0;  // position of the first cell of the current row
  std::uint32_t row_end = w;
  std::uint8_t* above = Counts + last_row;
  std::uint8_t* here = Counts;
  std::uint8_t* below = Counts + (last_row == 0 ? 0 : w);
  for (std::uint32_t k = 0; k < listed; ++k) {
    const std::uint32_t position = list[k];
    if (position >= row_end) {
      row = position < row_end + w ? row_end : position - position % w;
      row_end = row + w;
      above = Counts + (row == 0 ? last_row : row - w);
      here = Counts + row;
      below = Counts + (row == last_row ? 0 : row + w);
    }
    const std::uint8_t delta = Cells[position] != 0 ? 1 : 255;
    const std::uint32_t x = position - row;
    const std::uint32_t left = x == 0 ? w - 1 : x - 1;
    const std::uint32_t right = x + 1 == w ? 0 : x + 1;
    above[left] = static_cast<std::uint8_t>(above[left] + delta);
    above[x] = static_cast<std::uint8_t>(above[x] + delta);
    above[right] = static_cast<std::uint8_t>(above[right] + delta);
    here[left] = static_cast<std::uint8_t>(here[left] + delta);
    here[right] = static_cast<std::uint8_t>(here[right] + delta);
    below[left] = static_cast<std::uint8_t>(below[left] + delta);
    below[x] = static_cast<std::uint8_t>(below[x] + delta);
    below[right] = static_cast<std::uint8_t>(below[right] + delta);
  }
}

// Applies a whole grid of changes: each cell's count gets the sum of the
// changes at its eight offsets. `sums` has room for WorldWidth + 2 bytes and
// holds, per row, the column sums of the changes in the rows above, at and
// below it, with the last column copied in front and the first one behind.
void ApplyGrid(const std::uint8_t* changes, std::uint8_t* sums) {
  const std::uint32_t w = WorldWidth;
  const std::uint32_t h = WorldHeight;
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* above = changes + (y == 0 ? h - 1 : y - 1) * w;
    const std::uint8_t* here = changes + y * w;
    const std::uint8_t* below = changes + (y + 1 == h ? 0 : y + 1) * w;
    std::uint8_t* counts = Counts + y * w;
    std::uint32_t x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= w; x += 16) {
      const __m128i column =
          _mm_add_epi8(_mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + x))),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 1 + x), column);
    }
#endif
    for (; x < w; ++x)
      sums[1 + x] = static_cast<std::uint8_t>(above[x] + here[x] + below[x]);
    sums[0] = sums[w];
    sums[w + 1] = sums[1];
    x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= w; x += 16) {
      const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x));
      const __m128i middle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x + 1));
      const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x + 2));
      const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + x));
      const __m128i added = _mm_sub_epi8(_mm_add_epi8(_mm_add_epi8(left, middle), right), own);
      __m128i* target = reinterpret_cast<__m128i*>(counts + x);
      _mm_storeu_si128(target, _mm_add_epi8(_mm_loadu_si128(target), added));
    }
#endif
    for (; x < w; ++x) {
      counts[x] =
          static_cast<std::uint8_t>(counts[x] + sums[x] + sums[x + 1] + sums[x + 2] - here[x]);
    }
  }
}

}  // namespace

void NextGeneration() {
  const std::uint32_t size = GridSize;
  // A grid pass costs about as much as applying one change for every 16 cells;
  // narrow worlds always use the list, which is exact for any shape.
  ChangeRecord record{reinterpret_cast<std::uint16_t*>(StepScratch), 0,
                      WorldWidth >= 16 ? size / 16 : size, nullptr};
  RulePass(record, NextCounts);
  if (record.grid != nullptr) {
    ApplyGrid(record.grid, StepScratch + 2 * static_cast<std::size_t>(size));
  } else {
    ApplyList(record.list, record.listed);
  }
  Generation = static_cast<std::int32_t>(static_cast<std::uint32_t>(Generation) + 1u);
}

}  // namespace quorvin
