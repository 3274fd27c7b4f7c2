// The step's kernels on AVX2, 32 cells at a time; used only where the processor has AVX2.
#include "world/generation_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace quorvin::step::avx2 {
namespace {

#define QUORVIN_KERNEL __attribute__((target("avx2")))
#define QUORVIN_KERNEL_INLINE __attribute__((target("avx2"), always_inline)) inline

#include "platform/vector_ops_256.inc"

QUORVIN_KERNEL_INLINE bool AllZero(Vec v) {
  return _mm256_testz_si256(v, v) != 0;
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::avx2
#endif
