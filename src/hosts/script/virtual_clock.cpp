/*
 * Works out a time of day by adding milliseconds since midnight and splitting the sum into fields
 * again.
 */
#include "hosts/script/virtual_clock.h"

namespace quorvin {

TimeOfDay TimeOfDayAfter(const TimeOfDay& start, std::uint64_t ms) {
  const std::uint64_t start_ms =
      ((start.hours * 60ull + start.minutes) * 60ull + start.seconds) * 1000ull +
      start.hundredths * 10ull;
  // One second after 23:59:59.50 makes 86,400,500 ms, which wraps to 500: 00:00:00.50.
  const std::uint64_t now_ms = (start_ms + ms) % (24ull * 60 * 60 * 1000);
  return TimeOfDay{static_cast<std::uint8_t>(now_ms / 3'600'000),
                   static_cast<std::uint8_t>(now_ms / 60'000 % 60),
                   static_cast<std::uint8_t>(now_ms / 1000 % 60),
                   static_cast<std::uint8_t>(now_ms % 1000 / 10)};
}

}  // namespace quorvin
