#include "platform/keyboard.h"

#include <deque>

#include "platform/backend.h"
#include "platform/exit.h"
#include "platform/graphics.h"
#include "platform/program_state.h"

namespace quorvin {

namespace {

// Key bytes typed and not yet read, oldest first.
std::deque<std::uint8_t> key_stream;
// The screen version at the previous poll, to tell a page that only waits for
// a key from a loop that draws between its polls.
std::uint64_t version_at_last_poll = 0;

}  // namespace

bool KeyPressed() {
  if (!key_stream.empty()) {
    // Keys typed ahead must not hold back a Ctrl-Break pressed after them.
    ServeInput();
    return true;
  }
  if (Backend* backend = CurrentBackend()) {
    const std::uint64_t version = ScreenVersion();
    const bool drew = version != version_at_last_poll;
    version_at_last_poll = version;
    backend->Poll(drew);
  }
  return !key_stream.empty();
}

std::uint8_t ReadKey() {
  while (key_stream.empty()) {
    Backend* backend = CurrentBackend();
    if (backend == nullptr) BreakProgram();  // nothing could ever type a key
    backend->WaitForKey();
  }
  const std::uint8_t byte = key_stream.front();
  key_stream.pop_front();
  return byte;
}

void ServeInput() {
  if (Backend* backend = CurrentBackend()) backend->Serve();
}

void ActOnPendingStop() {
  if (Backend* backend = CurrentBackend()) backend->ActOnPendingStop();
}

std::uint8_t UpCase(std::uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}

bool PushKeyBytes(std::span<const std::uint8_t> bytes) {
  if (key_stream.size() + bytes.size() > KeyStreamCapacity) return false;
  key_stream.insert(key_stream.end(), bytes.begin(), bytes.end());
  return true;
}

bool PushKeyBytes(std::initializer_list<std::uint8_t> bytes) {
  return PushKeyBytes(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

bool PushRepeatedKeyBytes(std::span<const std::uint8_t> bytes) {
  if (key_stream.size() >= RepeatedKeyLimit) return false;
  return PushKeyBytes(bytes);
}

void BreakProgram() {
  key_stream.clear();
  EndProgram(255, "^C");
}

std::size_t KeysWaiting() {
  return key_stream.size();
}

void ResetKeyboardState() {
  key_stream.clear();
  version_at_last_poll = 0;
}

namespace {
const StateReset reset_keyboard_state_registered(ResetKeyboardState);
}  // namespace

}  // namespace quorvin
