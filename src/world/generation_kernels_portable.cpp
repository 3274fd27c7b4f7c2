// The step's kernels in plain C++, on 16-byte blocks held as arrays: for
// processors without the vector kernels below, and as their yardstick.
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
QUORVIN_LANE_OP(Xor, x ^ y)
#undef QUORVIN_LANE_OP

inline std::uint32_t MoveMask(const Vec& v) {
  std::uint32_t mask = 0;
  for (std::uint32_t k = 0; k < Lanes; ++k)
    mask |= static_cast<std::uint32_t>(v.lane[k] >> 7) << k;
  return mask;
}
inline bool AllZero(const Vec& v) {
  std::uint8_t any = 0;
  for (std::uint8_t lane : v.lane)
    any |= lane;
  return any == 0;
}

}  // namespace

#include "world/generation_kernels.inc"

}  // namespace quorvin::step::portable
