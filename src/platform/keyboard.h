// The keyboard: a first-in first-out stream of key bytes. An extended key is
// the byte 0 followed by its PC scan code. A Ctrl-Break is no byte of the
// stream: it ends the program at once, ahead of every key typed before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace quorvin {

// Key bytes the program names. An extended key's first byte is KeyExtended,
// its second the scan code.
inline constexpr std::uint8_t KeyExtended = 0;
inline constexpr std::uint8_t KeyBackspace = 8;
inline constexpr std::uint8_t KeyTab = 9;
inline constexpr std::uint8_t KeyEnter = 13;
inline constexpr std::uint8_t KeyEsc = 27;
inline constexpr std::uint8_t KeySpace = 32;

// Scan codes the program names.
inline constexpr std::uint8_t ScanHome = 71;
inline constexpr std::uint8_t ScanUp = 72;
inline constexpr std::uint8_t ScanPageUp = 73;
inline constexpr std::uint8_t ScanLeft = 75;
inline constexpr std::uint8_t ScanRight = 77;
inline constexpr std::uint8_t ScanEnd = 79;
inline constexpr std::uint8_t ScanDown = 80;
inline constexpr std::uint8_t ScanPageDown = 81;
inline constexpr std::uint8_t ScanInsert = 82;
inline constexpr std::uint8_t ScanDelete = 83;

// Keys typed ahead are kept up to this many bytes; beyond it they are dropped.
inline constexpr std::size_t KeyStreamCapacity = 4096;
// A held key's auto-repeat adds its bytes only while fewer than this many
// wait, as the PC's own 15-key buffer filled up: holding a key must not queue
// minutes of work ahead of the next key.
inline constexpr std::size_t RepeatedKeyLimit = 16;

// True when a key byte is waiting; never waits for one. While nothing was
// drawn since the previous call, the backend rests a little first (pacing.h),
// so that a page that only waits for a key leaves the processor alone.
bool KeyPressed();
// Takes the next key byte, waiting for one if none is there.
std::uint8_t ReadKey();
// Long work that reads no keys (loading a large file) calls this every so
// often, so that the window stays responsive and a Ctrl-Break, a closed
// window or a stop signal ends the program at once. Costs about one look at
// the clock.
void ServeInput();
// Called where the program is about to end normally: a Ctrl-Break, a closed
// window or a stop signal that came since input was last looked at (while a
// save held it back, say) ends the program now, with code 255.
void ActOnPendingStop();
// a..z become A..Z; every other byte is returned unchanged.
std::uint8_t UpCase(std::uint8_t byte);

// --- For backends and tests ---

// Appends the bytes of one key press, all or none (none when they would not fit).
bool PushKeyBytes(std::span<const std::uint8_t> bytes);
bool PushKeyBytes(std::initializer_list<std::uint8_t> bytes);
// The same for a key's auto-repeat: none while RepeatedKeyLimit bytes or
// more are waiting.
bool PushRepeatedKeyBytes(std::span<const std::uint8_t> bytes);
// Ctrl-Break: empties the stream, writes "^C" and ends the program with exit
// code 255, at once. Closing the window and the stop signals do the same.
[[noreturn]] void BreakProgram();
// Key bytes waiting.
std::size_t KeysWaiting();
void ResetKeyboardState();

}  // namespace quorvin
