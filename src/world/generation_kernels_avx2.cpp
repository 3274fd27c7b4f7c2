// The step's kernels on AVX2, 32 cells at a time; used only where the processor has AVX2.
#include "world/generation_kernels.h"

#include "platform/kernel_target.h"

#if defined(QUORVIN_HAS_256_BIT_KERNELS)
#include <immintrin.h>

namespace quorvin::step::avx2 {
namespace {

#define QUORVIN_KERNEL QUORVIN_KERNEL_FOR("avx2")
#define QUORVIN_KERNEL_INLINE QUORVIN_KERNEL_INLINE_FOR("avx2")

#include "platform/vector_ops_256.inc"

QUORVIN_KERNEL_INLINE bool AllZero(Vec v) {
  return _mm256_testz_si256(v, v) != 0;
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::avx2
#endif
