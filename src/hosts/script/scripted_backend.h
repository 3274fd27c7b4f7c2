// The backend of tests and benchmarks, in place of a host and the pacing
// policy: keys come from a script, time is a virtual clock (virtual_clock.h;
// Delay costs no real time), and the screen is read straight from the buffer
// (graphics.h).
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "hosts/script/virtual_clock.h"
#include "platform/backend.h"

namespace quorvin {

// The program asked for a key after the script had run dry: the test is
// wrong or the program waits where it should not. Thrown instead of hanging.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ScriptedBackend : public Backend {
 public:
  // Script steps, taken in order. A key step reaches the stream as one burst,
  // when the program next finds the stream empty.
  ScriptedBackend& Keys(std::string_view bytes);
  ScriptedBackend& Key(std::uint8_t byte);
  ScriptedBackend& Extended(std::uint8_t scan_code);  // 0, then the scan code
  // A Ctrl-Break pressed right after the steps before it: it ends the program
  // the next time the program looks at its input in any way (a poll, a key
  // wait, a delay, long work), whatever keys still wait in the stream.
  ScriptedBackend& CtrlBreak();
  // The next `polls` polls of an empty stream find nothing (a user who waits).
  // A ReadKey that waits skips the idle time.
  ScriptedBackend& Idle(int polls);

  // Makes InitGraph fail, as on a machine without graphics.
  void SetGraphicsFails(bool fails) { graphics_fails_ = fails; }
  // Each poll moves the virtual clock on by `ms` (0 unless set), as the time
  // a real poll takes, for what keeps pace with the clock between keys.
  void SetPollMs(std::uint32_t ms) { poll_ms_ = ms; }
  // Idle polls also move the virtual clock on to the time the program said
  // nothing is due before, as a backend that rests until then.
  void SetRestsUntilDue(bool rests) { rests_until_due_ = rests; }
  // The time of day at virtual time 0.
  void SetStartTime(TimeOfDay start) { start_time_ = start; }
  // Virtual milliseconds passed in Delay.
  std::uint64_t ElapsedMs() const { return elapsed_ms_; }
  int PollCount() const { return poll_count_; }
  int ServeCount() const { return serve_count_; }
  bool IsOpen() const { return open_; }
  bool ScriptDone() const { return steps_.empty() && idle_left_ == 0; }

  bool Open() override;
  void Close() override;
  void Poll(bool drew_since_last_poll) override;
  void WaitForKey() override;
  void Delay(std::uint16_t ms) override;
  // Counts the call, for tests of long work.
  void Serve() override;
  // A Ctrl-Break that is the next step ends the program here too.
  void ActOnPendingStop() override;
  TimeOfDay Now() override;
  // The virtual clock: the delays and the polls' time so far.
  std::uint64_t Milliseconds() override { return clock_.NowMs(); }
  void NothingDueBefore(std::uint64_t ms) override { due_ms_ = ms; }

 private:
  struct Step {
    std::vector<std::uint8_t> bytes;
    bool ctrl_break = false;
    int idle_polls = 0;
  };
  // Puts the next key step into the stream; throws when the script is dry.
  void DeliverNextStep(const char* waiting_in);
  // Ends the program when a Ctrl-Break is the next step.
  void BreakIfNext();

  std::deque<Step> steps_;
  int idle_left_ = 0;
  bool graphics_fails_ = false;
  bool open_ = false;
  TimeOfDay start_time_{};
  VirtualClock clock_;
  std::uint64_t elapsed_ms_ = 0;
  int poll_count_ = 0;
  int serve_count_ = 0;
  std::uint32_t poll_ms_ = 0;
  bool rests_until_due_ = false;
  std::uint64_t due_ms_ = 0;
};

}  // namespace quorvin
