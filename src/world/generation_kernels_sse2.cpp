// The step's kernels on SSE2, 16 cells at a time.
#include "world/generation_kernels.h"

#include "platform/kernel_target.h"

#if defined(QUORVIN_HAS_128_BIT_KERNELS)
#include <immintrin.h>

namespace quorvin::step::sse2 {
namespace {

#define QUORVIN_KERNEL QUORVIN_KERNEL_FOR("sse2")
#define QUORVIN_KERNEL_INLINE QUORVIN_KERNEL_INLINE_FOR("sse2")

#include "platform/vector_ops_128.inc"

QUORVIN_KERNEL_INLINE bool AllZero(Vec v) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::sse2
#endif
