// The step's kernels in plain C++: 16 cells of ages at a time held as
// arrays, one row of bits at a time in a 64-bit word. For processors without
// the vector kernels, and as their yardstick.
#include <bit>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "world/generation_kernels.h"

namespace quorvin::step::portable {
namespace {

#define QUORVIN_KERNEL
#define QUORVIN_KERNEL_INLINE inline

struct Vec {
  std::uint8_t lane[16];
};
constexpr std::uint32_t Lanes = 16;

inline Vec Load(const std::uint8_t* p) {
  Vec v;
  std::memcpy(v.lane, p, Lanes);
  return v;
}
inline void Store(std::uint8_t* p, const Vec& v) {
  std::memcpy(p, v.lane, Lanes);
}
inline Vec Set1(std::uint8_t value) {
  Vec v;
  std::memset(v.lane, value, Lanes);
  return v;
}
inline Vec Zero() {
  return Set1(0);
}

// Each operation lane by lane, results taken modulo 256.
#define QUORVIN_LANE_OP(name, expression)                     \
  inline Vec name(const Vec& a, const Vec& b) {               \
    Vec result;                                               \
    for (std::uint32_t k = 0; k < Lanes; ++k) {               \
      const int x = a.lane[k];                                \
      const int y = b.lane[k];                                \
      result.lane[k] = static_cast<std::uint8_t>(expression); \
    }                                                         \
    return result;                                            \
  }
QUORVIN_LANE_OP(Add, x + y)
QUORVIN_LANE_OP(AddSat, x + y > 255 ? 255 : x + y)
QUORVIN_LANE_OP(CmpEq, x == y ? 0xFF : 0)
QUORVIN_LANE_OP(And, x& y)
QUORVIN_LANE_OP(Or, x | y)
QUORVIN_LANE_OP(AndNot, ~x& y)
#undef QUORVIN_LANE_OP

inline std::uint32_t MoveMask(const Vec& v) {
  std::uint32_t mask = 0;
  for (std::uint32_t k = 0; k < Lanes; ++k)
    mask |= static_cast<std::uint32_t>(v.lane[k] >> 7) << k;
  return mask;
}
inline Vec Expand(std::uint32_t bits) {
  Vec v;
  for (std::uint32_t k = 0; k < Lanes; ++k)
    v.lane[k] = (bits >> k & 1) != 0 ? 0xFF : 0;
  return v;
}

// One row of bits.
struct Words {
  std::uint64_t bits;
};
constexpr std::uint32_t Rows = 1;
// The rule works on the same words.
constexpr std::uint32_t RuleRows = Rows;
template <std::uint32_t R>
using RowWords = Words;

template <std::uint32_t R = Rows>
inline Words LoadWords(const std::uint64_t* p) {
  return {*p};
}
inline void StoreWords(std::uint64_t* p, Words v) {
  *p = v.bits;
}
template <std::uint32_t R = Rows>
inline Words SetWords(std::uint64_t value) {
  return {value};
}
inline Words And(Words a, Words b) {
  return {a.bits & b.bits};
}
inline Words Or(Words a, Words b) {
  return {a.bits | b.bits};
}
inline Words Xor(Words a, Words b) {
  return {a.bits ^ b.bits};
}
inline Words AndNot(Words a, Words b) {
  return {~a.bits & b.bits};
}
template <int n>
inline Words ShiftUp(Words v) {
  return {v.bits << n};
}
template <int n>
inline Words ShiftDown(Words v) {
  return {v.bits >> n};
}
inline Words ShiftUpBy(Words v, std::uint32_t n) {
  return {v.bits << n};
}
inline Words ShiftDownBy(Words v, std::uint32_t n) {
  return {v.bits >> n};
}
inline std::uint32_t ZeroChunks(Words v) {
  std::uint32_t zero = 0;
  for (std::uint32_t c = 0; c < 64 / Lanes; ++c)
    zero |= static_cast<std::uint32_t>((v.bits >> (c * Lanes) & 0xFFFF) == 0) << c;
  return zero;
}

using ChunkInt = std::uint16_t;

// Each of the four chunks of a word written, and counted when picked.
inline std::uint32_t AppendChunks(ChunkInt* positions, ChunkInt* lives, std::uint32_t n,
                                  std::uint32_t mask, std::uint32_t first, const ChunkInt* offsets,
                                  Words bits) {
  for (std::uint32_t c = 0; c < 64 / Lanes; ++c) {
    positions[n] = static_cast<ChunkInt>(first + offsets[c]);
    lives[n] = static_cast<ChunkInt>(bits.bits >> (c * Lanes));
    n += mask >> c & 1;
  }
  return n;
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::portable
