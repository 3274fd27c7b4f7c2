// The redraw kernels on AVX2, 32 cells at a time; used only where the processor has AVX2.
#include <algorithm>
#include <bit>
#include <cstddef>

#include "display/cells.h"
#include "display/redraw_kernels.h"
#include "platform/graphics.h"
#include "vectors/kernel_target.h"
#include "world/world.h"

#if defined(QUORVIN_HAS_256_BIT_KERNELS)
#include <immintrin.h>

namespace quorvin::redraw::avx2 {
namespace {

#define QUORVIN_KERNEL QUORVIN_KERNEL_FOR("avx2")
#define QUORVIN_KERNEL_INLINE QUORVIN_KERNEL_INLINE_FOR("avx2")

#include "vectors/vector_ops_256.inc"

// The 16-byte table in every 128-bit half.
QUORVIN_KERNEL_INLINE Vec Table(const std::uint8_t* table16) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table16)));
}
QUORVIN_KERNEL_INLINE Vec Sub(Vec a, Vec b) {
  return _mm256_sub_epi8(a, b);
}
QUORVIN_KERNEL_INLINE Vec ShiftRightWide4(Vec a) {
  return _mm256_srli_epi16(a, 4);
}
QUORVIN_KERNEL_INLINE Vec Lookup(Vec table, Vec index) {
  return _mm256_shuffle_epi8(table, index);
}
// Select goes by the top bit of each mask byte alone.
constexpr bool SelectByTopBit = true;
// Where `mask` is set, `if_set`; elsewhere `if_clear`.
QUORVIN_KERNEL_INLINE Vec Select(Vec mask, Vec if_set, Vec if_clear) {
  return _mm256_blendv_epi8(if_clear, if_set, mask);
}
// Every byte twice, in order: bytes 0..15 into `low`, 16..31 into `high`.
QUORVIN_KERNEL_INLINE void Double(Vec v, Vec& low, Vec& high) {
  const Vec ordered = _mm256_permute4x64_epi64(v, 0xD8);
  low = _mm256_unpacklo_epi8(ordered, ordered);
  high = _mm256_unpackhi_epi8(ordered, ordered);
}

}  // namespace

#include "display/redraw_kernels.inc"

}  // namespace quorvin::redraw::avx2
#endif
