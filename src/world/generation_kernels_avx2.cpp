// The step's kernels on AVX2: 32 cells of ages at a time, four rows of bits
// at a time; used only where the processor has AVX2.
#include "vectors/kernel_target.h"
#include "world/generation_kernels.h"

#if defined(QUORVIN_HAS_256_BIT_KERNELS)
#include <immintrin.h>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace quorvin::step::avx2 {
namespace {

// These macros give each kernel below its AVX2 target, so they have to be defined before the first
// function that carries them.
#define QUORVIN_KERNEL QUORVIN_KERNEL_FOR("avx2")
#define QUORVIN_KERNEL_INLINE QUORVIN_KERNEL_INLINE_FOR("avx2")

#include "vectors/vector_ops_256.inc"

// Turns bit k of `bits` into 0xFF or 0 in byte lane k: 0x102 fills lanes 1 and 8. The shuffle
// works inside each 128-bit half, so the word is first copied to every 32-bit lane; otherwise the
// upper half could not reach bytes 2 and 3.
QUORVIN_KERNEL_INLINE Vec Expand(std::uint32_t bits) {
  // Byte k / 8 of the bits into lane k, then each lane's own bit picked out.
  const __m256i spread =
      _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                          _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                           2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
  const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

using Words = __m256i;
constexpr std::uint32_t Rows = 4;
// The rule works on the same vectors.
constexpr std::uint32_t RuleRows = Rows;
// Rule and other kernels both take four rows here, so the alias ignores R.
template <std::uint32_t R>
using RowWords = Words;

template <std::uint32_t R = Rows>
QUORVIN_KERNEL_INLINE Words LoadWords(const std::uint64_t* p) {
  // Reads 32 bytes, p[0] to p[3], with no alignment needed.
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
QUORVIN_KERNEL_INLINE void StoreWords(std::uint64_t* p, Words v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
template <std::uint32_t R = Rows>
QUORVIN_KERNEL_INLINE Words SetWords(std::uint64_t value) {
  return _mm256_set1_epi64x(static_cast<long long>(value));
}
// Each 64-bit word shifts on its own: bits pushed out of one row are dropped, not carried into the
// next.
template <int n>
QUORVIN_KERNEL_INLINE Words ShiftUp(Words v) {
  return _mm256_slli_epi64(v, n);
}
template <int n>
QUORVIN_KERNEL_INLINE Words ShiftDown(Words v) {
  return _mm256_srli_epi64(v, n);
}
// The count is known only at run time; 64 or more gives all zeros.
QUORVIN_KERNEL_INLINE Words ShiftUpBy(Words v, std::uint32_t n) {
  return _mm256_sll_epi64(v, _mm_cvtsi32_si128(static_cast<int>(n)));
}
QUORVIN_KERNEL_INLINE Words ShiftDownBy(Words v, std::uint32_t n) {
  return _mm256_srl_epi64(v, _mm_cvtsi32_si128(static_cast<int>(n)));
}
// Bit c is set when 32-bit chunk c is zero; chunks 2r and 2r + 1 are the low and high halves of
// row r. With only bit 40 of row 0 set, the result is 0xFD.
QUORVIN_KERNEL_INLINE std::uint32_t ZeroChunks(Words v) {
  const __m256i zero = _mm256_cmpeq_epi32(v, _mm256_setzero_si256());
  return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(zero)));
}

using ChunkInt = std::uint32_t;

// The eight 32-bit entries picked by `mask`, moved to the front.
QUORVIN_KERNEL_INLINE std::uint32_t AppendChunks(ChunkInt* positions, ChunkInt* lives,
                                                 std::uint32_t n, std::uint32_t mask,
                                                 std::uint32_t first, const ChunkInt* offsets,
                                                 Words bits) {
  const __m256i order = _mm256_cvtepu8_epi32(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&SetBits.positions[mask])));
  // This is an aligned load, so `offsets` must lie on a 32-byte boundary.
  const __m256i at = _mm256_add_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(offsets)),
                                      _mm256_set1_epi32(static_cast<int>(first)));
  // Eight entries are stored whatever the mask, so both arrays need room for eight from n on.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(positions + n),
                      _mm256_permutevar8x32_epi32(at, order));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lives + n),
                      _mm256_permutevar8x32_epi32(bits, order));
  return n + SetBits.count[mask];
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::avx2
#endif
