// The redraw kernels on SSSE3, 16 cells at a time.
#include <algorithm>
#include <bit>
#include <cstddef>

#include "display/cells.h"
#include "display/redraw_kernels.h"
#include "platform/graphics.h"
#include "vectors/kernel_target.h"
#include "world/world.h"

#if defined(QUORVIN_HAS_128_BIT_KERNELS)
#include <immintrin.h>

namespace quorvin::redraw::ssse3 {
namespace {

#define QUORVIN_KERNEL QUORVIN_KERNEL_FOR("ssse3")
#define QUORVIN_KERNEL_INLINE QUORVIN_KERNEL_INLINE_FOR("ssse3")

#include "vectors/vector_ops_128.inc"

QUORVIN_KERNEL_INLINE Vec Table(const std::uint8_t* table16) {
  return Load(table16);
}
QUORVIN_KERNEL_INLINE Vec Sub(Vec a, Vec b) {
  return _mm_sub_epi8(a, b);
}
QUORVIN_KERNEL_INLINE Vec ShiftRightWide4(Vec a) {
  return _mm_srli_epi16(a, 4);
}
QUORVIN_KERNEL_INLINE Vec Lookup(Vec table, Vec index) {
  return _mm_shuffle_epi8(table, index);
}
// Select needs masks of whole bytes.
constexpr bool SelectByTopBit = false;
// Where `mask` is set, `if_set`; elsewhere `if_clear`.
QUORVIN_KERNEL_INLINE Vec Select(Vec mask, Vec if_set, Vec if_clear) {
  return Or(And(mask, if_set), AndNot(mask, if_clear));
}
// Every byte twice, in order: bytes 0..7 into `low`, 8..15 into `high`.
QUORVIN_KERNEL_INLINE void Double(Vec v, Vec& low, Vec& high) {
  low = _mm_unpacklo_epi8(v, v);
  high = _mm_unpackhi_epi8(v, v);
}

}  // namespace

#include "display/redraw_kernels.inc"

}  // namespace quorvin::redraw::ssse3
#endif
