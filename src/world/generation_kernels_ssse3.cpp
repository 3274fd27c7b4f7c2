// The step's kernels on SSSE3: 16 cells of ages at a time, two rows of bits
// at a time. In the browser build WebAssembly's SIMD runs them.
#include "world/generation_kernels.h"

#include "platform/kernel_target.h"

#if defined(QUORVIN_HAS_128_BIT_KERNELS)
#include <immintrin.h>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace quorvin::step::ssse3 {
namespace {

#define QUORVIN_KERNEL QUORVIN_KERNEL_FOR("ssse3")
#define QUORVIN_KERNEL_INLINE QUORVIN_KERNEL_INLINE_FOR("ssse3")

#include "platform/vector_ops_128.inc"

QUORVIN_KERNEL_INLINE Vec Expand(std::uint32_t bits) {
  // Byte k / 8 of the bits into lane k, then each lane's own bit picked out.
  const __m128i spread =
      _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)),
                       _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
  const __m128i bit = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
  return _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
}

using Words = __m128i;
constexpr std::uint32_t Rows = 2;

QUORVIN_KERNEL_INLINE Words LoadWords(const std::uint64_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
QUORVIN_KERNEL_INLINE void StoreWords(std::uint64_t* p, Words v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
QUORVIN_KERNEL_INLINE Words SetWords(std::uint64_t value) {
  return _mm_set1_epi64x(static_cast<long long>(value));
}
template <int n>
QUORVIN_KERNEL_INLINE Words ShiftUp(Words v) {
  return _mm_slli_epi64(v, n);
}
template <int n>
QUORVIN_KERNEL_INLINE Words ShiftDown(Words v) {
  return _mm_srli_epi64(v, n);
}
QUORVIN_KERNEL_INLINE Words ShiftUpBy(Words v, std::uint32_t n) {
  return _mm_sll_epi64(v, _mm_cvtsi32_si128(static_cast<int>(n)));
}
QUORVIN_KERNEL_INLINE Words ShiftDownBy(Words v, std::uint32_t n) {
  return _mm_srl_epi64(v, _mm_cvtsi32_si128(static_cast<int>(n)));
}
QUORVIN_KERNEL_INLINE std::uint32_t ZeroChunks(Words v) {
  const __m128i zero = _mm_cmpeq_epi16(v, _mm_setzero_si128());
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(zero, zero))) & 0xFF;
}

using ChunkInt = std::uint16_t;

// The eight 16-bit entries picked by `mask`, moved to the front.
QUORVIN_KERNEL_INLINE std::uint32_t AppendChunks(ChunkInt* positions, ChunkInt* lives,
                                                 std::uint32_t n, std::uint32_t mask,
                                                 std::uint32_t first, const ChunkInt* offsets,
                                                 Words bits) {
  const __m128i index = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&SetBits.positions[mask]));
  const __m128i low = _mm_add_epi8(index, index);
  const __m128i order = _mm_unpacklo_epi8(low, _mm_add_epi8(low, _mm_set1_epi8(1)));
  const __m128i at = _mm_add_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(offsets)),
                                   _mm_set1_epi16(static_cast<short>(first)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(positions + n), _mm_shuffle_epi8(at, order));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lives + n), _mm_shuffle_epi8(bits, order));
  return n + SetBits.count[mask];
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::ssse3
#endif
