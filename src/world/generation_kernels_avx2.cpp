// The step's kernels on AVX2, 32 cells at a time; used only where the processor has AVX2.
#include "world/generation_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace quorvin::step::avx2 {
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
QUORVIN_KERNEL_INLINE Vec Zero() {
  return _mm256_setzero_si256();
}
QUORVIN_KERNEL_INLINE Vec Set1(std::uint8_t value) {
  return _mm256_set1_epi8(static_cast<char>(value));
}
QUORVIN_KERNEL_INLINE Vec Add(Vec a, Vec b) {
  return _mm256_add_epi8(a, b);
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
QUORVIN_KERNEL_INLINE Vec AndNot(Vec a, Vec b) {
  return _mm256_andnot_si256(a, b);
}
QUORVIN_KERNEL_INLINE Vec Xor(Vec a, Vec b) {
  return _mm256_xor_si256(a, b);
}
QUORVIN_KERNEL_INLINE std::uint32_t MoveMask(Vec v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}
QUORVIN_KERNEL_INLINE bool AllZero(Vec v) {
  return _mm256_testz_si256(v, v) != 0;
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::avx2
#endif
