#include "platform/pacing.h"

#include <algorithm>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"

namespace quorvin {

bool Pacer::Open() {
  if (open_) return true;
  if (!host_.Open()) return false;
  open_ = true;
  needs_redraw_ = true;
  Show();
  TakeEvents();
  return true;
}

void Pacer::Close() {
  if (!open_) return;
  // The last picture stays where the host keeps it, as the program left it.
  if (ScreenChanged()) Show();
  host_.Close();
  open_ = false;
}

void Pacer::Poll(bool drew_since_last_poll) {
  if (!open_) return;
  if (!drew_since_last_poll) {
    // Nothing but polling: the program waits for a key, so let the processor
    // rest for a while.
    ShowIfDue();
    const std::uint64_t now_us = host_.ClockUs();
    host_.RestUntil(now_us + PollRestUs(now_us));
    clock_read_ = false;
    TakeEvents();
    if (KeysWaiting() > 0) poll_rest_us_ = FirstPollRestUs;
    ShowIfDue();
    return;
  }
  poll_rest_us_ = FirstPollRestUs;
  if (!ClockLookDue()) return;
  if (last_clock_look_us_ - last_take_us_ >= TakeEventsIntervalUs) {
    TakeEventsNow();
  } else {
    ShowIfDue();
  }
}

void Pacer::WaitForKey() {
  if (!open_) BreakProgram();  // no display: nothing could ever type a key
  TakeEvents();
  ShowIfDue();
  while (KeysWaiting() == 0)
    RestAndTakeEvents(host_.ClockUs() + LongestRestUs);
}

void Pacer::Delay(std::uint16_t ms) {
  const std::uint64_t deadline_us = host_.ClockUs() + std::uint64_t{ms} * 1000;
  if (!open_) {
    while (host_.ClockUs() < deadline_us)
      host_.RestUntil(deadline_us);
    return;
  }
  // A change not yet shown goes out now if a frame is due, else during the
  // wait once one is.
  ShowIfDue();
  while (host_.ClockUs() < deadline_us)
    RestAndTakeEvents(deadline_us);
}

void Pacer::Serve() {
  if (!open_) return;
  if (host_.ClockUs() - last_take_us_ < TakeEventsIntervalUs) return;
  TakeEventsNow();
}

void Pacer::ActOnPendingStop() {
  // Takes in the events that came since the last look (a Ctrl+C typed, the
  // window closed) and acts on them and on a stop signal that came.
  if (open_) TakeEvents();
}

std::uint64_t Pacer::Milliseconds() {
  clock_read_ = true;
  return host_.ClockUs() / 1000;
}

void Pacer::Present() {
  if (open_ && (needs_redraw_ || ScreenChanged())) Show();
}

void Pacer::TakeKey(const KeyEvent& event, bool repeat) {
  const KeyResult result = TranslateKeyEvent(event);
  switch (result.action) {
    case KeyAction::None:
      break;
    case KeyAction::Bytes:
      // A held key adds its bytes only while few wait (RepeatedKeyLimit).
      if (repeat ? PushRepeatedKeyBytes(result.bytes()) : PushKeyBytes(result.bytes()))
        host_.KeyBytesQueued(result.bytes());
      break;
    case KeyAction::CtrlBreak:
      BreakProgram();  // ends the program: never returns
    case KeyAction::ToggleFullScreen:
      if (!repeat) {
        host_.ToggleFullScreen();
        needs_redraw_ = true;
      }
      break;
    case KeyAction::Screenshot:
      // The picture is the screen buffer itself, shown yet or not.
      if (!repeat) {
        Show();
        host_.SaveScreenshot();
      }
      break;
  }
}

bool Pacer::ScreenChanged() const {
  return shown_version_ != ScreenVersion();
}

void Pacer::Show() {
  const ScreenArea changed = TakeChangedArea();
  shown_version_ = ScreenVersion();
  const bool whole = needs_redraw_;
  needs_redraw_ = !host_.Show(changed, whole);
}

void Pacer::ShowIfDue() {
  host_.BeforeShowing();
  if (needs_redraw_ || (ScreenChanged() && host_.FrameDue())) Show();
}

bool Pacer::ClockLookDue() {
  if (--polls_until_clock_look_ > 0) return false;
  const std::uint64_t now_us = host_.ClockUs();
  // Polls are counted between looks for as long as they come faster than
  // the look interval, and every poll looks again as soon as they come slower.
  const std::uint64_t since_last_look_us = now_us - last_clock_look_us_;
  last_clock_look_us_ = now_us;
  if (since_last_look_us < ClockLookIntervalUs) {
    polls_per_clock_look_ = std::min(2 * polls_per_clock_look_, MaxPollsPerClockLook);
  } else if (since_last_look_us > 2 * ClockLookIntervalUs) {
    polls_per_clock_look_ = 1;
  }
  polls_until_clock_look_ = polls_per_clock_look_;
  return true;
}

void Pacer::TakeEvents() {
  host_.TakeEvents(*this);
  last_take_us_ = host_.ClockUs();
  // A key may change what a cycle costs (another style, another world), so
  // the next poll looks at the clock again.
  if (KeysWaiting() > 0) polls_per_clock_look_ = polls_until_clock_look_ = 1;
}

void Pacer::TakeEventsNow() {
  // What is due is shown first, for the host to show while it handles what
  // is pending.
  ShowIfDue();
  host_.RestUntil(0);
  TakeEvents();
  ShowIfDue();
}

void Pacer::RestAndTakeEvents(std::uint64_t until_us) {
  host_.RestUntil(until_us);
  TakeEvents();
  ShowIfDue();
}

std::uint64_t Pacer::PollRestUs(std::uint64_t now_us) {
  // A program that said when its next change is due rests until just after it.
  if (now_us < nothing_due_before_us_)
    return std::min(nothing_due_before_us_ - now_us + 1000, LongestRestUs);
  const std::uint64_t longest = clock_read_ ? LongestClockWatchRestUs : LongestRestUs;
  const std::uint64_t rest = std::min(poll_rest_us_, longest);
  poll_rest_us_ = std::min(2 * rest, longest);
  return rest;
}

}  // namespace quorvin
