// The step's kernels on SSSE3: 16 cells of ages at a time, four rows of bits
// at a time (two for the rule). In the browser build WebAssembly's SIMD runs
// them.
#include "vectors/kernel_target.h"
#include "world/generation_kernels.h"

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

#include "vectors/vector_ops_128.inc"

QUORVIN_KERNEL_INLINE Vec Expand(std::uint32_t bits) {
  // Byte k / 8 of the bits into lane k, then each lane's own bit picked out.
  const __m128i spread =
      _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)),
                       _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
  const __m128i bit = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
  return _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
}

// Four rows of bits: two words in each register.
struct Words {
  __m128i upper, lower;
};
constexpr std::uint32_t Rows = 4;

// The rule works two rows at a time, one register each, so that all it
// keeps fits in the registers.
using RuleWords = __m128i;
constexpr std::uint32_t RuleRows = 2;
template <std::uint32_t R>
struct WordsOfRows {
  using Type = Words;
};
template <>
struct WordsOfRows<RuleRows> {
  using Type = __m128i;
};
template <std::uint32_t R>
using RowWords = typename WordsOfRows<R>::Type;

template <std::uint32_t R = Rows>
QUORVIN_KERNEL_INLINE RowWords<R> LoadWords(const std::uint64_t* p) {
  if constexpr (R == RuleRows) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2))};
  }
}
QUORVIN_KERNEL_INLINE void StoreWords(std::uint64_t* p, Words v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v.upper);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2), v.lower);
}
QUORVIN_KERNEL_INLINE void StoreWords(std::uint64_t* p, RuleWords v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
template <std::uint32_t R = Rows>
QUORVIN_KERNEL_INLINE RowWords<R> SetWords(std::uint64_t value) {
  const __m128i both = _mm_set1_epi64x(static_cast<long long>(value));
  if constexpr (R == RuleRows) {
    return both;
  } else {
    return {both, both};
  }
}
QUORVIN_KERNEL_INLINE Words And(Words a, Words b) {
  return {_mm_and_si128(a.upper, b.upper), _mm_and_si128(a.lower, b.lower)};
}
QUORVIN_KERNEL_INLINE Words Or(Words a, Words b) {
  return {_mm_or_si128(a.upper, b.upper), _mm_or_si128(a.lower, b.lower)};
}
QUORVIN_KERNEL_INLINE Words Xor(Words a, Words b) {
  return {_mm_xor_si128(a.upper, b.upper), _mm_xor_si128(a.lower, b.lower)};
}
QUORVIN_KERNEL_INLINE Words AndNot(Words a, Words b) {
  return {_mm_andnot_si128(a.upper, b.upper), _mm_andnot_si128(a.lower, b.lower)};
}
template <int n>
QUORVIN_KERNEL_INLINE Words ShiftUp(Words v) {
  return {_mm_slli_epi64(v.upper, n), _mm_slli_epi64(v.lower, n)};
}
template <int n>
QUORVIN_KERNEL_INLINE Words ShiftDown(Words v) {
  return {_mm_srli_epi64(v.upper, n), _mm_srli_epi64(v.lower, n)};
}
QUORVIN_KERNEL_INLINE Words ShiftUpBy(Words v, std::uint32_t n) {
  const __m128i count = _mm_cvtsi32_si128(static_cast<int>(n));
  return {_mm_sll_epi64(v.upper, count), _mm_sll_epi64(v.lower, count)};
}
QUORVIN_KERNEL_INLINE Words ShiftDownBy(Words v, std::uint32_t n) {
  const __m128i count = _mm_cvtsi32_si128(static_cast<int>(n));
  return {_mm_srl_epi64(v.upper, count), _mm_srl_epi64(v.lower, count)};
}
template <int n>
QUORVIN_KERNEL_INLINE RuleWords ShiftUp(RuleWords v) {
  return _mm_slli_epi64(v, n);
}
template <int n>
QUORVIN_KERNEL_INLINE RuleWords ShiftDown(RuleWords v) {
  return _mm_srli_epi64(v, n);
}
QUORVIN_KERNEL_INLINE RuleWords ShiftUpBy(RuleWords v, std::uint32_t n) {
  return _mm_sll_epi64(v, _mm_cvtsi32_si128(static_cast<int>(n)));
}
QUORVIN_KERNEL_INLINE RuleWords ShiftDownBy(RuleWords v, std::uint32_t n) {
  return _mm_srl_epi64(v, _mm_cvtsi32_si128(static_cast<int>(n)));
}
QUORVIN_KERNEL_INLINE std::uint32_t ZeroChunks(Words v) {
  const __m128i zero = _mm_setzero_si128();
  return static_cast<std::uint32_t>(_mm_movemask_epi8(
      _mm_packs_epi16(_mm_cmpeq_epi16(v.upper, zero), _mm_cmpeq_epi16(v.lower, zero))));
}

using ChunkInt = std::uint16_t;

// For every byte value, the byte shuffle that moves the 16-bit entries whose
// bits it sets to the front, lowest first (the bytes past them pick entry 0).
constexpr auto EntryOrder = [] {
  struct Table {
    alignas(16) std::uint8_t of[256][16];
  } table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    for (unsigned k = 0; k < 8; ++k) {
      const auto entry = static_cast<std::uint8_t>(SetBits.positions[mask] >> (8 * k));
      table.of[mask][2 * k] = static_cast<std::uint8_t>(2 * entry);
      table.of[mask][2 * k + 1] = static_cast<std::uint8_t>(2 * entry + 1);
    }
  }
  return table;
}();

// The eight 16-bit entries of `at` and `bits` picked by `mask`, moved to the front.
QUORVIN_KERNEL_INLINE std::uint32_t AppendEight(ChunkInt* positions, ChunkInt* lives,
                                                std::uint32_t n, std::uint32_t mask, __m128i at,
                                                __m128i bits) {
  const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(EntryOrder.of[mask]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(positions + n), _mm_shuffle_epi8(at, order));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lives + n), _mm_shuffle_epi8(bits, order));
  return n + SetBits.count[mask];
}

// The sixteen entries, eight of the upper rows, then eight of the lower.
QUORVIN_KERNEL_INLINE std::uint32_t AppendChunks(ChunkInt* positions, ChunkInt* lives,
                                                 std::uint32_t n, std::uint32_t mask,
                                                 std::uint32_t first, const ChunkInt* offsets,
                                                 Words bits) {
  const __m128i base = _mm_set1_epi16(static_cast<short>(first));
  const auto* const at = reinterpret_cast<const __m128i*>(offsets);
  n = AppendEight(positions, lives, n, mask & 0xFF, _mm_add_epi16(_mm_load_si128(at), base),
                  bits.upper);
  return AppendEight(positions, lives, n, mask >> 8, _mm_add_epi16(_mm_load_si128(at + 1), base),
                     bits.lower);
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::ssse3
#endif
