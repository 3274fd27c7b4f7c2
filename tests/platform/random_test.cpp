// The random-number generator and its seeding from the time of day.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>

#include "support/scripted_platform.h"

namespace quorvin {
namespace {

using RandomTest = ScriptedPlatformTest;

TEST(RandomGenerator, FollowsTheLinearCongruentialFormula) {
  // S := S * 134775813 + 1 (mod 2^32); result floor(S * n / 2^32).
  // From S = 0: S1 = 1, S2 = 134775814, S3 = 134775814 * 134775813 + 1 mod 2^32.
  RandSeed = 0;
  EXPECT_EQ(Random(100), 0u);  // 1 * 100 >> 32
  EXPECT_EQ(RandSeed, 1u);
  EXPECT_EQ(Random(1000), 31u);  // 134775814 * 1000 / 2^32 = 31.38...
  EXPECT_EQ(RandSeed, 134775814u);
  const std::uint32_t s3 = 134775814u * 134775813u + 1u;
  EXPECT_EQ(Random(65536), s3 >> 16);
  EXPECT_EQ(RandSeed, s3);
}

TEST(RandomGenerator, ResultsStayBelowN) {
  RandSeed = 12345;
  std::array<int, 2> seen{};
  for (int i = 0; i < 10000; ++i) {
    const std::uint32_t r = Random(2);
    ASSERT_LT(r, 2u);
    ++seen[r];
  }
  EXPECT_GT(seen[0], 4500);
  EXPECT_GT(seen[1], 4500);
  EXPECT_EQ(Random(0), 0u);
}

TEST(RandomGenerator, SeedPacksTheClockFields) {
  // minutes bits 0-7, hours 8-15, hundredths 16-23, seconds 24-31
  EXPECT_EQ(SeedFromTime(13, 45, 30, 99), 45u | 13u << 8 | 99u << 16 | 30u << 24);
  EXPECT_EQ(SeedFromTime(0, 0, 0, 0), 0u);
  EXPECT_EQ(SeedFromTime(23, 59, 59, 99), 0x3B63173Bu);
}

TEST_F(RandomTest, RandomizeSeedsFromTheBackendClock) {
  backend.SetStartTime({8, 15, 42, 7});
  Randomize();
  EXPECT_EQ(RandSeed, SeedFromTime(8, 15, 42, 7));
}

}  // namespace
}  // namespace quorvin
