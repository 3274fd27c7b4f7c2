// The keyboard table: which key bytes a key press gives. A host turns its own
// key events into KeyEvent and hands them to the pacing policy (host.h),
// which pushes what TranslateKeyEvent returns or carries out its command.
// Characters come from text input (so the user's keyboard layout decides them);
// control keys, function keys and the Alt and Ctrl combinations come from
// key-down events and give a character code or 0 followed by a PC scan code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorvin {

// The keys the table knows. Letters are named by their label, the other keys
// by their position on a US keyboard.
enum class Key : std::uint8_t {
  Other,  // any key without a row: modifier keys, media keys, ...
  // clang-format off
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Apostrophe, Grave,
  Comma, Period, Slash, Space,
  Enter, Backspace, Tab, Escape,
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadPeriod, KeypadEnter, KeypadPlus, KeypadMinus, KeypadMultiply, KeypadDivide,
  Pause, PrintScreen,
  // clang-format on
};

// Modifier keys held (and the NumLock state) when the event happened.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;
};

enum class KeyEventKind : std::uint8_t {
  KeyDown,    // a key went down (or repeats); `key` says which
  TextInput,  // the text a key press typed; `text` holds it (UTF-8)
};

struct KeyEvent {
  KeyEventKind kind = KeyEventKind::KeyDown;
  Key key = Key::Other;
  KeyModifiers modifiers;
  std::string_view text;
};

// What a key event asks for.
enum class KeyAction : std::uint8_t {
  None,              // deliver nothing
  Bytes,             // push `bytes` as one key press
  CtrlBreak,         // push a Ctrl-Break
  ToggleFullScreen,  // the window switches between full screen and windowed
  Screenshot,        // the window writes the screen to a PNG file
};

struct KeyResult {
  KeyAction action = KeyAction::None;
  std::array<std::uint8_t, 32> buffer{};
  std::size_t length = 0;

  std::span<const std::uint8_t> bytes() const { return {buffer.data(), length}; }
};

// The key bytes (or command) of one event. Depends on nothing but the event.
KeyResult TranslateKeyEvent(const KeyEvent& event);

}  // namespace quorvin
