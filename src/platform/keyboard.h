// The keyboard: a first-in first-out stream of key bytes. An extended key is
// the byte 0 followed by its PC scan code; Ctrl-Break is an entry of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace quorvin {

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

// True when a key byte (or a Ctrl-Break) is waiting; never waits.
bool KeyPressed();
// Takes the next key byte, waiting for one if none is there. On a Ctrl-Break
// it empties the stream, writes "^C" and ends the program with exit code 255.
std::uint8_t ReadKey();
// Long work that reads no keys (loading a large file) calls this every so
// often, so that the window stays responsive and a Ctrl-Break, a closed
// window or a stop signal ends the program at once. Costs about one look at
// the clock.
void ServeInput();
// a..z become A..Z; every other byte is returned unchanged.
std::uint8_t UpCase(std::uint8_t byte);

// --- For backends and tests ---

// Appends the bytes of one key press, all or none (none when they would not fit).
bool PushKeyBytes(std::span<const std::uint8_t> bytes);
bool PushKeyBytes(std::initializer_list<std::uint8_t> bytes);
// Appends a Ctrl-Break; the next ReadKey acts on it.
void PushCtrlBreak();
// Ends the program as a Ctrl-Break does, at once (window closed, SIGINT, SIGTERM).
[[noreturn]] void BreakProgram();
// Entries waiting, a Ctrl-Break counting as one.
std::size_t KeysWaiting();
void ResetKeyboardState();

}  // namespace quorvin
