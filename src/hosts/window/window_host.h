// The program's backend: an SDL2 window that shows the screen buffer in the
// 16 standard colours, scaled by whole numbers, and feeds the key stream
// through the keyboard table (keymap.h). Print Screen writes a screenshot
// into the current directory (screenshot.h). Ctrl-Break, closing the window,
// SIGINT, SIGTERM and SIGHUP end the program at once, wherever it is: the
// window's events are looked at in delays, key waits, polls and long work.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/backend.h"
#include "platform/timing.h"

namespace quorvin {

class SdlBackend : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // Opens the window. False when SDL cannot start, or when it would only
  // draw into an invisible display that the user did not ask for.
  bool Open() override;
  void Close() override;
  void Poll(bool drew_since_last_poll) override;
  void WaitForKey() override;
  void Delay(std::uint16_t ms) override;
  void Serve() override;
  // Takes in the events that came since the last look (a Ctrl+C typed, the
  // window closed) and acts on them and on a stop signal that came.
  void ActOnPendingStop() override;
  TimeOfDay Now() override;
  std::uint64_t Milliseconds() override;

  // Shows the screen buffer now, if it changed since it was last shown.
  void Present();

 private:
  struct Window;
  std::unique_ptr<Window> window_;
};

}  // namespace quorvin
