// Waiting and the clock.
#pragma once

#include <cstdint>

namespace quorvin {

// Waits `ms` milliseconds; Delay(0) returns at once. Keys typed meanwhile stay waiting.
void Delay(std::uint16_t ms);

// The time of day as the PC clock gives it.
struct TimeOfDay {
  std::uint8_t hours = 0;
  std::uint8_t minutes = 0;
  std::uint8_t seconds = 0;
  std::uint8_t hundredths = 0;
};

// The time of day from the current backend's clock.
TimeOfDay GetTimeOfDay();
// Milliseconds on the current backend's steady clock (from any start; it
// never goes back), for what must keep pace with a person, such as a blink.
std::uint64_t ElapsedMilliseconds();
// Tells the backend that, until ElapsedMilliseconds() reaches `ms`, the
// program only looks for a key: a backend that wakes for keys may let the
// processor rest until then, however often the program polls.
void NothingDueBefore(std::uint64_t ms);

// The host's local time of day, for backends that run on the real clock.
TimeOfDay HostTimeOfDay();

}  // namespace quorvin
