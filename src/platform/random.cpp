/*
 * Keeps one 32-bit state that seeding overwrites, each draw advances and the program-wide reset
 * returns to 0, so equal seeds give equal sequences.
 */
#include "platform/random.h"

#include "platform/program_state.h"
#include "platform/timing.h"

namespace quorvin {

std::uint32_t RandSeed = 0;

std::uint32_t SeedFromTime(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds,
                           std::uint8_t hundredths) {
  return static_cast<std::uint32_t>(minutes) | static_cast<std::uint32_t>(hours) << 8 |
         static_cast<std::uint32_t>(hundredths) << 16 | static_cast<std::uint32_t>(seconds) << 24;
}

void Randomize() {
  const TimeOfDay now = GetTimeOfDay();
  RandSeed = SeedFromTime(now.hours, now.minutes, now.seconds, now.hundredths);
}

std::uint32_t Random(std::uint32_t n) {
  RandSeed = RandSeed * 134775813u + 1u;  // wraps modulo 2^32
  // Scales the new state to the range by keeping the top 32 bits of the 64-bit product: state
  // 0x80000000 with n = 10 gives 5.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(RandSeed) * n >> 32);
}

void ResetRandomState() {
  RandSeed = 0;
}

namespace {
const StateReset reset_random_state_registered(ResetRandomState);
}  // namespace

}  // namespace quorvin
