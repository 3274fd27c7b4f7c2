// The backend of the browser build: the screen buffer shown on the page's
// <canvas id="screen"> in the 16 standard colours, keys from that canvas's
// keyboard events (so only while it has the focus) through the keyboard table
// (keymap.h); the browser's own keys stay the browser's, and F6 hands the
// focus to the rest of the page. Every wait yields to the browser, so the
// page stays responsive and an idle program leaves the processor alone; while
// the program computes, it yields about once a frame.
// Frames are shown at most once per display refresh. Ctrl-Break (Ctrl+C,
// Ctrl+Pause) ends the program at once, as in the window.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/backend.h"
#include "platform/timing.h"

namespace quorvin {

class BrowserBackend : public Backend {
 public:
  BrowserBackend();
  ~BrowserBackend() override;
  BrowserBackend(const BrowserBackend&) = delete;
  BrowserBackend& operator=(const BrowserBackend&) = delete;

  // Takes the canvas and the keyboard. False when the page has no canvas.
  bool Open() override;
  void Close() override;
  void Poll(bool drew_since_last_poll) override;
  void WaitForKey() override;
  void Delay(std::uint16_t ms) override;
  void Serve() override;
  // Nothing to do: keys reach the page only while the program yields, and
  // every yield is followed by a look at them.
  void ActOnPendingStop() override {}
  TimeOfDay Now() override;
  std::uint64_t Milliseconds() override;
  void NothingDueBefore(std::uint64_t ms) override;

 private:
  struct Page;
  std::unique_ptr<Page> page_;
};

// Tells the page that the program ended with `code`, once everything it
// wrote is on the page and the library is persisted.
void ReportProgramEnd(int code);

}  // namespace quorvin
