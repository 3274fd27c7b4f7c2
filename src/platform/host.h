// What a host gives the pacing policy (pacing.h): a display to show the
// screen buffer on, events to take in, a way to rest, and a clock. The SDL
// window (src/hosts/window) and the web page (src/hosts/page) are hosts; the
// policy above them decides when each of these is used. A host decides only
// what its own events mean: which key a key event is (keymap.h's Key), that
// a closed window or a stop signal ends the program.
#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics.h"
#include "platform/keymap.h"
#include "platform/timing.h"

namespace quorvin {

// Where a host hands the events it takes in: the pacing policy.
class HostEvents {
 public:
  // A key went down (or repeats, `repeat`), or a key press typed text: the
  // key table (keymap.h) turns it into key bytes, a Ctrl-Break or a command.
  virtual void TakeKey(const KeyEvent& event, bool repeat) = 0;
  // The display lost its picture (uncovered, resized): the next frame shows
  // the whole screen, at once.
  virtual void PictureLost() = 0;

 protected:
  ~HostEvents() = default;
};

class Host {
 public:
  virtual ~Host() = default;

  // Opens the display for InitGraph; false when graphics cannot start.
  virtual bool Open() = 0;
  // Closes the display; called only when open. The host may keep its last
  // picture (the page does).
  virtual void Close() = 0;
  // Shows `area` of the screen buffer (graphics.h), what was drawn since the
  // last frame; the whole screen when `whole`. False when the display could
  // not take the frame: the next one is then shown whole.
  virtual bool Show(const ScreenArea& area, bool whole) = 0;
  // Whether the display refreshed since the last frame was shown, so that a
  // frame may be shown now. A host that says no wakes a resting program at
  // the next refresh, to show what is still unshown.
  virtual bool FrameDue() = 0;
  // Called wherever the policy may show a frame, before it looks whether one
  // is due (never while the display opens or closes): whatever the program
  // did must be settled before the screen can show it done, such as the
  // files the page keeps in the browser's storage.
  virtual void BeforeShowing() {}
  // Takes in the events that came since the last look and hands each to
  // `events`, which may end the program (a Ctrl-Break). The host may end it
  // itself: a closed window, a stop signal.
  virtual void TakeEvents(HostEvents& events) = 0;
  // Rests until ClockUs() reaches `until_us`, or less long: until an event
  // comes or a refresh asked for (FrameDue) is due, or as long as the host can
  // rest without looking at its events. A time already reached lets the host
  // handle what is pending (the page lets the browser run) and comes back at
  // once.
  virtual void RestUntil(std::uint64_t until_us) = 0;
  // Microseconds on a clock that never goes back, from any start.
  virtual std::uint64_t ClockUs() = 0;
  virtual TimeOfDay Now() { return HostTimeOfDay(); }

  // What keys ask of the display (keymap.h's commands); nothing by default.
  virtual void ToggleFullScreen() {}
  // Keeps a picture of the screen buffer, just shown.
  virtual void SaveScreenshot() {}
  // A key press put `bytes` into the key stream.
  virtual void KeyBytesQueued(std::span<const std::uint8_t> /*bytes*/) {}
};

}  // namespace quorvin
