// The step's kernels on SSE2, 16 cells at a time.
#include "world/generation_kernels.h"

#if defined(__x86_64__) || defined(__i386__) || defined(__wasm_simd128__)
#include <immintrin.h>

namespace quorvin::step::sse2 {
namespace {

#if defined(__wasm_simd128__)
// The browser build: Emscripten maps the SSE2 intrinsics onto WebAssembly's
// SIMD, which the whole build is compiled for.
#define QUORVIN_KERNEL
#define QUORVIN_KERNEL_INLINE __attribute__((always_inline)) inline
#else
#define QUORVIN_KERNEL __attribute__((target("sse2")))
#define QUORVIN_KERNEL_INLINE __attribute__((target("sse2"), always_inline)) inline
#endif

#include "platform/vector_ops_128.inc"

QUORVIN_KERNEL_INLINE bool AllZero(Vec v) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::sse2
#endif
