// The host of the browser build: the screen buffer shown on the page's
// <canvas id="screen"> in the 16 standard colours, keys from that canvas's
// keyboard events (so only while it has the focus) handed to the pacing
// policy (pacing.h), which turns them into key bytes through the key table
// (keymap.h); the browser's own keys stay the browser's, and F6 hands the
// focus to the rest of the page. Every rest gives the browser the processor
// until a key, a display refresh asked for or the time wakes the program, so
// the page stays responsive and an idle program leaves the processor alone.
// Frames are shown at the display's refreshes. The world library (the
// program's current directory) is kept in the browser's storage before the
// screen can show a world saved. The page's side is page_host.js.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/host.h"

namespace quorvin {

class PageHost final : public Host {
 public:
  PageHost();
  ~PageHost() override;
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // Takes the canvas and the keyboard. False when the page has no canvas.
  bool Open() override;
  void Close() override;
  bool Show(const ScreenArea& area, bool whole) override;
  // At each display refresh the page asked for (requestAnimationFrame).
  bool FrameDue() override;
  // Keeps the library in the browser's storage if the program changed it.
  void BeforeShowing() override;
  // Hands on the keys the page reported while the program rested.
  void TakeEvents(HostEvents& events) override;
  void RestUntil(std::uint64_t until_us) override;
  std::uint64_t ClockUs() override;
  // Hands the canvas's picture to the page as a PNG download.
  void SaveScreenshot() override;
  // Tells the page, for those that follow the program's input (its tests).
  void KeyBytesQueued(std::span<const std::uint8_t> bytes) override;

 private:
  struct Page;
  std::unique_ptr<Page> page_;
};

// Tells the page that the program ended with `code`, once everything it
// wrote is on the page and the library is persisted.
void ReportProgramEnd(int code);

}  // namespace quorvin
