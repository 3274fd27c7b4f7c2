/*
 * Plays a queue of steps back to the program. Poll, Delay, Serve and ActOnPendingStop check
 * whether a Ctrl-Break is at the front; Poll then uses up idle polls before it delivers a key
 * step, while WaitForKey goes straight to the next step that is not idle.
 */
#include "hosts/script/scripted_backend.h"

#include <string>

#include "platform/keyboard.h"

namespace quorvin {

ScriptedBackend& ScriptedBackend::Keys(std::string_view bytes) {
  steps_.push_back(Step{std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
  return *this;
}

ScriptedBackend& ScriptedBackend::Key(std::uint8_t byte) {
  steps_.push_back(Step{{byte}});
  return *this;
}

ScriptedBackend& ScriptedBackend::Extended(std::uint8_t scan_code) {
  steps_.push_back(Step{{0, scan_code}});
  return *this;
}

ScriptedBackend& ScriptedBackend::CtrlBreak() {
  steps_.push_back(Step{{}, true});
  return *this;
}

ScriptedBackend& ScriptedBackend::Idle(int polls) {
  steps_.push_back(Step{{}, false, polls});
  return *this;
}

bool ScriptedBackend::Open() {
  open_ = !graphics_fails_;
  return open_;
}

void ScriptedBackend::Close() {
  open_ = false;
}

void ScriptedBackend::Poll(bool /*drew_since_last_poll*/) {
  ++poll_count_;
  clock_.Advance(std::uint64_t{poll_ms_} * 1000);
  BreakIfNext();
  // After Idle(2) and a key, two polls count 2 down to 0 and return; the third delivers the key.
  while (idle_left_ == 0 && !steps_.empty() && steps_.front().idle_polls > 0) {
    idle_left_ = steps_.front().idle_polls;
    steps_.pop_front();
  }
  if (idle_left_ > 0) {
    --idle_left_;
    if (rests_until_due_) clock_.AdvanceTo(due_ms_ * 1000);
    return;
  }
  DeliverNextStep("KeyPressed");
}

void ScriptedBackend::WaitForKey() {
  // Drops what is left of a started idle step as well as those still queued.
  idle_left_ = 0;
  while (!steps_.empty() && steps_.front().idle_polls > 0)
    steps_.pop_front();
  DeliverNextStep("ReadKey");
}

void ScriptedBackend::Delay(std::uint16_t ms) {
  BreakIfNext();
  // Counted apart from clock_, which polls move too: Now() follows delays only.
  elapsed_ms_ += ms;
  clock_.Advance(std::uint64_t{ms} * 1000);
}

void ScriptedBackend::Serve() {
  ++serve_count_;
  BreakIfNext();
}

void ScriptedBackend::ActOnPendingStop() {
  BreakIfNext();
}

void ScriptedBackend::BreakIfNext() {
  if (steps_.empty() || !steps_.front().ctrl_break) return;
  // Removed first, so one step breaks only once, however BreakProgram leaves.
  steps_.pop_front();
  BreakProgram();
}

TimeOfDay ScriptedBackend::Now() {
  return TimeOfDayAfter(start_time_, elapsed_ms_);
}

void ScriptedBackend::DeliverNextStep(const char* waiting_in) {
  if (steps_.empty()) {
    throw ScriptExhausted(std::string("key script ran dry: the program waits in ") + waiting_in);
  }
  const Step step = steps_.front();
  steps_.pop_front();
  // WaitForKey comes here without BreakIfNext, so a Ctrl-Break can still be in front.
  if (step.ctrl_break) BreakProgram();
  PushKeyBytes(step.bytes);
}

}  // namespace quorvin
