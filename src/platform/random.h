// The random-number source: a 32-bit linear congruential generator.
#pragma once

#include <cstdint>

namespace quorvin {

// The generator's state; each Random call moves it on.
extern std::uint32_t RandSeed;

// Seeds the generator from the time of day.
void Randomize();
// The seed that Randomize builds from a time of day: minutes in bits 0-7,
// hours in 8-15, hundredths in 16-23, seconds in 24-31.
std::uint32_t SeedFromTime(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds,
                           std::uint8_t hundredths);
// A number in 0..n-1, each equally likely (0 when n is 0).
std::uint32_t Random(std::uint32_t n);
void ResetRandomState();

}  // namespace quorvin
