// The program's host: an SDL2 window that shows the screen buffer in the 16
// standard colours, scaled by whole numbers, and hands its key events to the
// pacing policy (pacing.h), which turns them into key bytes through the key
// table (keymap.h). F11 and Alt+Enter switch full screen; Print Screen writes
// a screenshot into the current directory. Ctrl-Break, closing the window,
// SIGINT, SIGTERM and SIGHUP end the program at once, wherever it is: the
// window's events are looked at in delays, key waits, polls and long work.
//
//   WindowHost host;
//   Pacer pacer(host);
//   SetBackend(&pacer);
#pragma once

#include <cstdint>
#include <memory>

#include "platform/host.h"

namespace quorvin {

class WindowHost final : public Host {
 public:
  WindowHost();
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window. False when SDL cannot start, or when it would only
  // draw into an invisible display that the user did not ask for.
  bool Open() override;
  void Close() override;
  bool Show(const ScreenArea& area, bool whole) override;
  // Once per refresh of the window's display, as its mode says (60 Hz when
  // it does not say).
  bool FrameDue() override;
  // Takes in every pending event, then acts on a stop signal that came.
  void TakeEvents(HostEvents& events) override;
  // Sleeps, but never longer than a few milliseconds: SDL's own waiting for
  // events is not used.
  void RestUntil(std::uint64_t until_us) override;
  std::uint64_t ClockUs() override;
  void ToggleFullScreen() override;
  // Writes the screen buffer into the current directory as a PNG file.
  void SaveScreenshot() override;

 private:
  struct Window;
  std::unique_ptr<Window> window_;
};

}  // namespace quorvin
