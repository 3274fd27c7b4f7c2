// A host on a virtual clock (virtual_clock.h), for the tests of the pacing
// policy (pacing.h) that every real host runs under. A test puts key events
// and lost pictures at times on the clock and moves the clock on as the
// program's own work would; the policy's rests move it on too. Afterwards the
// test reads what the policy did: the frames shown, the looks at the events,
// the rests, the commands of keys.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "hosts/script/virtual_clock.h"
#include "platform/host.h"

namespace quorvin {

class ScriptedHost final : public Host {
 public:
  // Events, each at a time on the clock; they reach the policy at the first
  // look at the events from then on, and wake a rest.
  ScriptedHost& KeyAt(std::uint64_t at_us, const KeyEvent& event, bool repeat = false);
  ScriptedHost& PictureLostAt(std::uint64_t at_us);

  // The display refreshes `us` after the last frame it showed (0: whenever).
  void SetRefreshUs(std::uint64_t us) { refresh_us_ = us; }
  // Whether a rest ends when an event comes or a refresh asked for is due,
  // as the page's do; the window's do not, and it rests no longer than
  // SetLongestRestUs at a time (0: as long as asked).
  void SetWokenByEvents(bool woken) { woken_by_events_ = woken; }
  void SetLongestRestUs(std::uint64_t us) { longest_rest_us_ = us; }
  // Makes Open fail, as a machine without a display.
  void SetOpenFails(bool fails) { open_fails_ = fails; }

  VirtualClock& Clock() { return clock_; }

  struct Frame {
    std::uint64_t at_us;
    ScreenArea area;
    bool whole;
  };
  struct Rest {
    std::uint64_t from_us;
    std::uint64_t until_us;  // as asked
    std::uint64_t ended_us;
  };
  const std::vector<Frame>& Frames() const { return frames_; }
  const std::vector<Rest>& Rests() const { return rests_; }
  // When the policy looked at the events.
  const std::vector<std::uint64_t>& Takes() const { return takes_; }
  int ClockReads() const { return clock_reads_; }
  int FullScreenToggles() const { return full_screen_toggles_; }
  // When each screenshot was taken.
  const std::vector<std::uint64_t>& Screenshots() const { return screenshots_; }
  // The bytes each key press put into the key stream.
  const std::vector<std::vector<std::uint8_t>>& QueuedBytes() const { return queued_; }
  bool IsOpen() const { return open_; }

  bool Open() override;
  void Close() override { open_ = false; }
  bool Show(const ScreenArea& area, bool whole) override;
  bool FrameDue() override;
  void TakeEvents(HostEvents& events) override;
  void RestUntil(std::uint64_t until_us) override;
  std::uint64_t ClockUs() override;
  void ToggleFullScreen() override { ++full_screen_toggles_; }
  void SaveScreenshot() override { screenshots_.push_back(clock_.NowUs()); }
  void KeyBytesQueued(std::span<const std::uint8_t> bytes) override {
    queued_.emplace_back(bytes.begin(), bytes.end());
  }

 private:
  struct Event {
    std::uint64_t at_us;
    KeyEvent key;
    std::string text;
    bool repeat;
    bool picture_lost;
  };
  void Add(Event event);

  VirtualClock clock_;
  std::deque<Event> events_;
  std::uint64_t refresh_us_ = 0;
  bool woken_by_events_ = true;
  std::uint64_t longest_rest_us_ = 0;
  bool open_fails_ = false;
  bool open_ = false;
  // When the last frame was shown, and whether a rest should end at the
  // next refresh, to show a frame that was not yet due.
  std::uint64_t last_frame_us_ = 0;
  bool shown_any_ = false;
  bool wake_at_refresh_ = false;
  std::vector<Frame> frames_;
  std::vector<Rest> rests_;
  std::vector<std::uint64_t> takes_;
  int clock_reads_ = 0;
  int full_screen_toggles_ = 0;
  std::vector<std::uint64_t> screenshots_;
  std::vector<std::vector<std::uint8_t>> queued_;
};

}  // namespace quorvin
