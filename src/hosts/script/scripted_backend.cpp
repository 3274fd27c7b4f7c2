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
  polled_ms_ += poll_ms_;
  BreakIfNext();
  while (idle_left_ == 0 && !steps_.empty() && steps_.front().idle_polls > 0) {
    idle_left_ = steps_.front().idle_polls;
    steps_.pop_front();
  }
  if (idle_left_ > 0) {
    --idle_left_;
    if (rests_until_due_ && due_ms_ > Milliseconds()) polled_ms_ += due_ms_ - Milliseconds();
    return;
  }
  DeliverNextStep("KeyPressed");
}

void ScriptedBackend::WaitForKey() {
  idle_left_ = 0;
  while (!steps_.empty() && steps_.front().idle_polls > 0)
    steps_.pop_front();
  DeliverNextStep("ReadKey");
}

void ScriptedBackend::Delay(std::uint16_t ms) {
  BreakIfNext();
  elapsed_ms_ += ms;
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
  steps_.pop_front();
  BreakProgram();
}

TimeOfDay ScriptedBackend::Now() {
  const std::uint64_t start_ms =
      ((start_time_.hours * 60ull + start_time_.minutes) * 60ull + start_time_.seconds) * 1000ull +
      start_time_.hundredths * 10ull;
  const std::uint64_t now_ms = (start_ms + elapsed_ms_) % (24ull * 60 * 60 * 1000);
  return TimeOfDay{static_cast<std::uint8_t>(now_ms / 3'600'000),
                   static_cast<std::uint8_t>(now_ms / 60'000 % 60),
                   static_cast<std::uint8_t>(now_ms / 1000 % 60),
                   static_cast<std::uint8_t>(now_ms % 1000 / 10)};
}

void ScriptedBackend::DeliverNextStep(const char* waiting_in) {
  if (steps_.empty()) {
    throw ScriptExhausted(std::string("key script ran dry: the program waits in ") + waiting_in);
  }
  const Step step = steps_.front();
  steps_.pop_front();
  if (step.ctrl_break) BreakProgram();
  PushKeyBytes(step.bytes);
}

}  // namespace quorvin
