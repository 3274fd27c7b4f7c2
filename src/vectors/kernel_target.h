// How the vector kernels are built. On x86 each kernel function names its
// instruction set in a target attribute, so that only the kernels use it and
// the program runs on every processor. The browser build is compiled for
// WebAssembly's SIMD as a whole, onto which Emscripten maps the SSE2 and
// SSSE3 intrinsics: there the 128-bit kernels need no attribute, and the
// 256-bit ones (AVX2) have no counterpart.
#pragma once

#if defined(__x86_64__) || defined(__i386__) || defined(__wasm_simd128__)
#define QUORVIN_HAS_128_BIT_KERNELS 1
#endif
#if defined(__x86_64__) || defined(__i386__)
#define QUORVIN_HAS_256_BIT_KERNELS 1
#endif

// A kernel function for instruction set `set` ("sse2", "avx2", ...), and one
// that is always inlined into such kernels.
#if defined(__wasm_simd128__)
#define QUORVIN_KERNEL_FOR(set)
#define QUORVIN_KERNEL_INLINE_FOR(set) __attribute__((always_inline)) inline
#else
#define QUORVIN_KERNEL_FOR(set) __attribute__((target(set)))
#define QUORVIN_KERNEL_INLINE_FOR(set) __attribute__((target(set), always_inline)) inline
#endif
