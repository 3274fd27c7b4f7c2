// What shows the screen buffer and feeds the key stream: the platform
// operations call the current backend. The program's backend is the pacing
// policy (pacing.h) over a host (host.h: the window, the page); tests and
// benchmarks run on a script (hosts/script/scripted_backend.h).
#pragma once

#include <cstdint>

#include "platform/timing.h"

namespace quorvin {

class Backend {
 public:
  virtual ~Backend() = default;

  // Opens the display for InitGraph; false when graphics cannot start.
  virtual bool Open() = 0;
  // Closes the display; called by CloseGraph, harmless when not open.
  virtual void Close() = 0;
  // KeyPressed found the stream empty: take in pending input without waiting
  // long. `drew_since_last_poll` is false when the caller did nothing but poll
  // since the previous call, so a backend may sleep briefly to save the processor.
  virtual void Poll(bool drew_since_last_poll) = 0;
  // ReadKey found the stream empty: return only once a key byte or a
  // Ctrl-Break is in the stream (or end the program).
  virtual void WaitForKey() = 0;
  // Waits `ms` milliseconds (at least 1), taking input meanwhile.
  virtual void Delay(std::uint16_t ms) = 0;
  // Long work that reads no keys (loading a large file) calls this now and
  // then: take in pending input if that is due, without waiting. May end the
  // program (a Ctrl-Break, the window closed, a stop signal).
  virtual void Serve() = 0;
  // The program is about to end normally: a stop asked for since input was
  // last looked at (a Ctrl-Break, the window closed, a stop signal), during
  // the exit prompt's save say, ends the program now as it would have
  // anywhere else (BreakProgram). Keys typed meanwhile are of no account.
  virtual void ActOnPendingStop() = 0;
  virtual TimeOfDay Now() = 0;
  // Milliseconds on a clock that never goes back, from any start.
  virtual std::uint64_t Milliseconds() = 0;
  // The program has nothing to do before Milliseconds() reaches `ms` unless a
  // key comes: polls that find no key until then may rest that long, if the
  // backend can still take a key at once. Backends that nap in short slices
  // anyway need not listen.
  virtual void NothingDueBefore(std::uint64_t /*ms*/) {}
};

// The backend the platform operations use; nullptr until one is set.
Backend* CurrentBackend();
void SetBackend(Backend* backend);

}  // namespace quorvin
