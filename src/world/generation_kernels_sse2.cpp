// The step's kernels on SSE2, 16 cells at a time.
#include "world/generation_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace quorvin::step::sse2 {
namespace {

#define QUORVIN_KERNEL __attribute__((target("sse2")))
#define QUORVIN_KERNEL_INLINE __attribute__((target("sse2"), always_inline)) inline

using Vec = __m128i;
constexpr std::uint32_t kLanes = 16;

QUORVIN_KERNEL_INLINE Vec Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
QUORVIN_KERNEL_INLINE void Store(std::uint8_t* p, Vec v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
QUORVIN_KERNEL_INLINE Vec Zero() {
  return _mm_setzero_si128();
}
QUORVIN_KERNEL_INLINE Vec Set1(std::uint8_t value) {
  return _mm_set1_epi8(static_cast<char>(value));
}
QUORVIN_KERNEL_INLINE Vec Add(Vec a, Vec b) {
  return _mm_add_epi8(a, b);
}
QUORVIN_KERNEL_INLINE Vec AddSat(Vec a, Vec b) {
  return _mm_adds_epu8(a, b);
}
QUORVIN_KERNEL_INLINE Vec CmpEq(Vec a, Vec b) {
  return _mm_cmpeq_epi8(a, b);
}
QUORVIN_KERNEL_INLINE Vec And(Vec a, Vec b) {
  return _mm_and_si128(a, b);
}
QUORVIN_KERNEL_INLINE Vec Or(Vec a, Vec b) {
  return _mm_or_si128(a, b);
}
QUORVIN_KERNEL_INLINE Vec AndNot(Vec a, Vec b) {
  return _mm_andnot_si128(a, b);
}
QUORVIN_KERNEL_INLINE Vec Xor(Vec a, Vec b) {
  return _mm_xor_si128(a, b);
}
QUORVIN_KERNEL_INLINE std::uint32_t MoveMask(Vec v) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}
QUORVIN_KERNEL_INLINE bool AllZero(Vec v) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::sse2
#endif
