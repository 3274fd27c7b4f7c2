/*
 * Forwards waits and clock requests to whichever backend is current at the moment of the call;
 * with none, waits return at once and times read as zero.
 */
#include "platform/timing.h"

#include <chrono>
#include <ctime>

#include "platform/backend.h"

namespace quorvin {

void Delay(std::uint16_t ms) {
  if (ms == 0) return;
  if (Backend* backend = CurrentBackend()) backend->Delay(ms);
}

TimeOfDay GetTimeOfDay() {
  if (Backend* backend = CurrentBackend()) return backend->Now();
  return TimeOfDay{};
}

std::uint64_t ElapsedMilliseconds() {
  if (Backend* backend = CurrentBackend()) return backend->Milliseconds();
  return 0;
}

void NothingDueBefore(std::uint64_t ms) {
  if (Backend* backend = CurrentBackend()) backend->NothingDueBefore(ms);
}

// The host's local time of day, for backends that run on the real clock.
TimeOfDay HostTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // Fills the caller's own tm, where plain localtime would return a buffer shared by the whole
  // process.
  localtime_r(&seconds, &local);
  const auto since_epoch = now.time_since_epoch();
  // From the same reading as the seconds, cut down rather than rounded: 1234567 ms leaves 567,
  // which gives 56.
  const auto hundredths =
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 1000 / 10;
  return TimeOfDay{static_cast<std::uint8_t>(local.tm_hour),
                   static_cast<std::uint8_t>(local.tm_min), static_cast<std::uint8_t>(local.tm_sec),
                   static_cast<std::uint8_t>(hundredths)};
}

}  // namespace quorvin
