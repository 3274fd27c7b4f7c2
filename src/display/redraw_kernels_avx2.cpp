// The redraw kernels on AVX2, 32 cells at a time; used only where the processor has AVX2.
#include <algorithm>
#include <bit>
#include <cstddef>

#include "display/cells.h"
#include "display/redraw_kernels.h"
#include "platform/graphics.h"
#include "world/world.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace quorvin::redraw::avx2 {
namespace {

#define QUORVIN_KERNEL __attribute__((target("avx2")))
#define QUORVIN_KERNEL_INLINE __attribute__((target("avx2"), always_inline)) inline

using Vec = __m256i;
constexpr std::uint32_t kLanes = 32;

QUORVIN_KERNEL_INLINE Vec Load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
QUORVIN_KERNEL_INLINE void Store(std::uint8_t* p, Vec v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
QUORVIN_KERNEL_INLINE Vec Set1(std::uint8_t value) {
  return _mm256_set1_epi8(static_cast<char>(value));
}
// The 16-byte table in every 128-bit half.
QUORVIN_KERNEL_INLINE Vec Table(const std::uint8_t* table16) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table16)));
}
QUORVIN_KERNEL_INLINE Vec Sub(Vec a, Vec b) {
  return _mm256_sub_epi8(a, b);
}
QUORVIN_KERNEL_INLINE Vec AddSat(Vec a, Vec b) {
  return _mm256_adds_epu8(a, b);
}
QUORVIN_KERNEL_INLINE Vec CmpEq(Vec a, Vec b) {
  return _mm256_cmpeq_epi8(a, b);
}
QUORVIN_KERNEL_INLINE Vec And(Vec a, Vec b) {
  return _mm256_and_si256(a, b);
}
QUORVIN_KERNEL_INLINE Vec Or(Vec a, Vec b) {
  return _mm256_or_si256(a, b);
}
QUORVIN_KERNEL_INLINE Vec Xor(Vec a, Vec b) {
  return _mm256_xor_si256(a, b);
}
QUORVIN_KERNEL_INLINE Vec AndNot(Vec a, Vec b) {
  return _mm256_andnot_si256(a, b);
}
QUORVIN_KERNEL_INLINE Vec Add(Vec a, Vec b) {
  return _mm256_add_epi8(a, b);
}
QUORVIN_KERNEL_INLINE Vec ShiftRightWide4(Vec a) {
  return _mm256_srli_epi16(a, 4);
}
QUORVIN_KERNEL_INLINE Vec Lookup(Vec table, Vec index) {
  return _mm256_shuffle_epi8(table, index);
}
// Where `mask` is set, `if_set`; elsewhere `if_clear`.
QUORVIN_KERNEL_INLINE Vec Select(Vec mask, Vec if_set, Vec if_clear) {
  return _mm256_blendv_epi8(if_clear, if_set, mask);
}
QUORVIN_KERNEL_INLINE std::uint32_t MoveMask(Vec v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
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
