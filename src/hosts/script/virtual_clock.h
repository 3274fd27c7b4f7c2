// Time on the scripted hosts: a clock that moves only when told to, so that a
// test sees minutes go by in no time at all, the same way in every run.
#pragma once

#include <cstdint>

#include "platform/timing.h"

namespace quorvin {

class VirtualClock {
 public:
  std::uint64_t NowUs() const { return now_us_; }
  std::uint64_t NowMs() const { return now_us_ / 1000; }
  void Advance(std::uint64_t us) { now_us_ += us; }
  // Moves the clock on to `us`; never back.
  void AdvanceTo(std::uint64_t us) {
    if (us > now_us_) now_us_ = us;
  }

 private:
  std::uint64_t now_us_ = 0;
};

// The time of day `ms` milliseconds after `start`, across midnight.
TimeOfDay TimeOfDayAfter(const TimeOfDay& start, std::uint64_t ms);

}  // namespace quorvin
