// The one pacing policy of the hosts that run on a real clock: when the
// program's polls take in the host's events, when the screen is shown, how
// long a program that only waits may rest, where a Ctrl-Break is looked for,
// and what a key event puts into the key stream. The window and the page run
// under it (`Pacer pacer(host); SetBackend(&pacer);`); the scripted backend
// of tests stands in for all of it.
#pragma once

#include <cstdint>

#include "platform/backend.h"
#include "platform/host.h"
#include "platform/timing.h"

namespace quorvin {

// While the program computes and draws, the host's events are taken in at
// most this often: each look costs the window several microseconds of its X
// connection and the page a turn of the browser, and a key still reaches the
// program well within one frame.
inline constexpr std::uint64_t TakeEventsIntervalUs = 4000;
// In those polls the clock is looked at about this often, for the events and
// for frames that fall due...
inline constexpr std::uint64_t ClockLookIntervalUs = 100;
// ...but reading the clock costs about as much as a short cycle's drawing
// (and the page more than a whole cycle of a world that repeats), so while
// polls come faster than that, only every few of them look at it: at most
// this many (a tenth of a microsecond a cycle makes 26 us between looks).
inline constexpr int MaxPollsPerClockLook = 256;
// A program that does nothing but poll for a key rests, first this long, and
// each further rest twice as long up to the longest; a key that comes starts
// the rests again from the first.
inline constexpr std::uint64_t FirstPollRestUs = 4000;
// A host that cannot be woken by its events (the window) rests no longer
// than this at a time, and then looks at them: sleeping between looks costs
// about 1 % of a core, and a key waits at most this long to be seen.
inline constexpr std::uint64_t UnwokenRestUs = 4000;
// The longest single rest: a waiting program looks at its state this often
// even when nothing wakes it.
inline constexpr std::uint64_t LongestRestUs = 1'000'000;
// The longest rest of a program that reads the clock between its polls but
// did not say what for (NothingDueBefore): what it watches the clock for is
// seen in time.
inline constexpr std::uint64_t LongestClockWatchRestUs = 32'000;

class Pacer final : public Backend, private HostEvents {
 public:
  explicit Pacer(Host& host) : host_(host) {}
  ~Pacer() override { Close(); }
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;

  // Opens the host's display and shows the whole screen on it.
  bool Open() override;
  // Shows the last picture, then closes the host's display.
  void Close() override;

  // A program that draws between its polls: every few polls a look at the
  // clock, the events taken in once TakeEventsIntervalUs went by, a frame
  // shown once one is due. One that only polls: a rest (FirstPollRestUs,
  // doubling), then the events.
  void Poll(bool drew_since_last_poll) override;
  // Long work: the events taken in once TakeEventsIntervalUs went by.
  void Serve() override;
  // The events taken in at once.
  void ActOnPendingStop() override;
  // Rests of LongestRestUs until a key comes; ends the program when there
  // is no display.
  void WaitForKey() override;
  // Rests to the end of the delay, taking in the events and showing frames
  // as they fall due.
  void Delay(std::uint16_t ms) override;

  std::uint64_t Milliseconds() override;
  TimeOfDay Now() override { return host_.Now(); }
  void NothingDueBefore(std::uint64_t ms) override { nothing_due_before_us_ = ms * 1000; }

  // Shows the screen buffer now, if it changed since it was last shown.
  void Present();

 private:
  void TakeKey(const KeyEvent& event, bool repeat) override;
  void PictureLost() override { needs_redraw_ = true; }

  bool ScreenChanged() const;
  // Shows what was drawn since the last frame (all of it when the picture
  // was lost).
  void Show();
  // Shows what changed, but never more than one frame per display refresh:
  // until the next one is due, changes gather on the screen. A picture that
  // was lost is drawn again at once.
  void ShowIfDue();
  // Whether this poll of a computing program looks at the clock; if so, the
  // time it read is in last_clock_look_us_.
  bool ClockLookDue();
  // Takes in the host's events.
  void TakeEvents();
  // Lets the host handle what is pending, then takes in its events and shows
  // a frame that is due.
  void TakeEventsNow();
  // Rests until `until_us` (or less), then takes in the events and shows a
  // frame that is due.
  void RestAndTakeEvents(std::uint64_t until_us);
  // How long an idle poll may rest from `now_us`.
  std::uint64_t PollRestUs(std::uint64_t now_us);

  Host& host_;
  bool open_ = false;
  // The host lost its picture and must be shown the whole screen.
  bool needs_redraw_ = true;
  // The screen version the host shows.
  std::uint64_t shown_version_ = 0;
  // When the events were last taken in.
  std::uint64_t last_take_us_ = 0;
  // How many polls go by between looks at the clock, and how many are left.
  int polls_per_clock_look_ = 1;
  int polls_until_clock_look_ = 1;
  std::uint64_t last_clock_look_us_ = 0;
  // The next rest of a program that only polls.
  std::uint64_t poll_rest_us_ = FirstPollRestUs;
  // Until this time on the clock, the program only looks for a key.
  std::uint64_t nothing_due_before_us_ = 0;
  // Whether the program read the clock since its last idle poll.
  bool clock_read_ = false;
};

}  // namespace quorvin
