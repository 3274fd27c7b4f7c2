/*
 * Feeds single key events to TranslateKeyEvent and checks the action and the exact bytes that come
 * back. Small builders make a key-down or a text-input event, a second set pairs it with the
 * expected outcome, and each test hands its pairs one by one to ExpectCase. One press can arrive
 * both as a key-down and as text, so the tables together fix which of the two yields the bytes and
 * which must stay silent. The cases share no state and can be reordered or extended freely.
 */
#include "platform/keymap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvin {
namespace {

constexpr KeyModifiers none{};
constexpr KeyModifiers shift{.shift = true};
constexpr KeyModifiers ctrl{.ctrl = true};
constexpr KeyModifiers alt{.alt = true};
constexpr KeyModifiers num{.num_lock = true};
constexpr KeyModifiers shift_num{.shift = true, .num_lock = true};
constexpr KeyModifiers ctrl_alt{.ctrl = true, .alt = true};
// C++20 wants designators in the order the members are declared, so shift is named before ctrl
// here although the constant's name has them the other way round.
constexpr KeyModifiers ctrl_shift{.shift = true, .ctrl = true};
constexpr KeyModifiers ctrl_num{.ctrl = true, .num_lock = true};

// The builders below fill this by position, so the order of the members matters.
struct Case {
  std::string name;
  KeyEvent event;
  KeyAction action;
  // Empty for every action other than Bytes, and still compared then.
  std::vector<std::uint8_t> bytes;
};

KeyEvent Down(Key key, KeyModifiers mods = none) {
  return {KeyEventKind::KeyDown, key, mods, {}};
}
// The tests pass string literals, whose storage lasts for the whole run, so a view of the text
// stays valid while the tables are walked.
KeyEvent Text(std::string_view text, KeyModifiers mods = none) {
  return {KeyEventKind::TextInput, Key::Other, mods, text};
}

Case Gives(std::string name, KeyEvent event, std::vector<std::uint8_t> bytes) {
  return {std::move(name), event, KeyAction::Bytes, std::move(bytes)};
}
// Both halves are checked: an event that reports no action but still carries a byte fails.
Case Nothing(std::string name, KeyEvent event) {
  return {std::move(name), event, KeyAction::None, {}};
}
// Expects no bytes, so a Ctrl+C that also delivered its control code 3 would fail.
Case Break(std::string name, KeyEvent event) {
  return {std::move(name), event, KeyAction::CtrlBreak, {}};
}
Case FullScreen(std::string name, KeyEvent event) {
  return {std::move(name), event, KeyAction::ToggleFullScreen, {}};
}
Case Screenshot(std::string name, KeyEvent event) {
  return {std::move(name), event, KeyAction::Screenshot, {}};
}

// Uses EXPECT rather than ASSERT, so a wrong action does not hide wrong bytes and the remaining
// cases of a table still run.
void ExpectCase(const Case& c) {
  // All cases share the checks below, so without the trace a failure would not tell which case it
  // came from.
  SCOPED_TRACE(c.name);
  const KeyResult result = TranslateKeyEvent(c.event);
  // Compared as ints so that a failure prints two plain numbers.
  EXPECT_EQ(static_cast<int>(result.action), static_cast<int>(c.action));
  // The range is built from two calls of bytes(), so both must refer to the same storage, which
  // the named result keeps alive.
  const std::vector<std::uint8_t> got(result.bytes().begin(), result.bytes().end());
  EXPECT_EQ(got, c.bytes);
}

// Bytes 32 to 126 pass one at a time and the others are dropped: the two bytes of \xc3\xa9 vanish
// while the a and b around them stay. Ctrl or Alt silences the text entirely. Tab is dropped here
// because its key-down already gives 9.
TEST(KeyTable, TextInputTypesPrintableAscii) {
  // The literal holding "b" is split because a hex escape takes in every hex digit after it, and
  // \xa9b would be read as one escape.
  const Case cases[] = {
      Gives("letter", Text("a"), {'a'}),
      Gives("shifted letter", Text("A", shift), {'A'}),
      Gives("digit", Text("7"), {'7'}),
      Gives("space", Text(" "), {32}),
      Gives("tilde", Text("~"), {126}),
      Gives("keypad digit with NumLock on", Text("5", num), {'5'}),
      Gives("several characters at once", Text("ab"), {'a', 'b'}),
      Nothing("Ctrl held: the key-down gave its code", Text("a", ctrl)),
      Nothing("Alt held: the key-down gave its code", Text("x", alt)),
      Nothing("Ctrl and Alt held", Text("q", ctrl_alt)),
      Nothing("a non-ASCII character", Text("\xc3\xa9")),
      Gives("non-ASCII among ASCII keeps the ASCII",
            Text("a\xc3\xa9"
                 "b"),
            {'a', 'b'}),
      Nothing("control character", Text("\t")),
      Nothing("delete character", Text("\x7f")),
      Nothing("empty", Text("")),
  };
  for (const Case& c : cases)
    ExpectCase(c);
}

// This holds without Ctrl or Alt. With them the same keys do answer on key-down: Ctrl+A gives 1
// and Alt+Slash gives 0, 53.
TEST(KeyTable, TextKeysGiveNothingOnKeyDown) {
  // Their characters come through text input; a byte here would type them twice.
  const Case cases[] = {
      Nothing("a", Down(Key::A)),
      Nothing("shift a", Down(Key::A, shift)),
      Nothing("digit", Down(Key::Digit4)),
      Nothing("space", Down(Key::Space)),
      Nothing("slash", Down(Key::Slash, shift)),
      Nothing("keypad plus", Down(Key::KeypadPlus)),
      Nothing("keypad divide", Down(Key::KeypadDivide, num)),
  };
  for (const Case& c : cases)
    ExpectCase(c);
}

// Some combinations answer with a pair, 0 and then a code, instead of a single byte. Shift matters
// for Tab, which turns from 9 into 0, 15, but not for Enter or Escape. Alt+Enter is absent because
// it toggles full screen.
TEST(KeyTable, ControlKeys) {
  const Case cases[] = {
      Gives("enter", Down(Key::Enter), {13}),
      Gives("shift enter", Down(Key::Enter, shift), {13}),
      Gives("ctrl enter", Down(Key::Enter, ctrl), {10}),
      Gives("keypad enter", Down(Key::KeypadEnter), {13}),
      Gives("backspace", Down(Key::Backspace), {8}),
      Gives("ctrl backspace", Down(Key::Backspace, ctrl), {127}),
      Gives("alt backspace", Down(Key::Backspace, alt), {0, 14}),
      Gives("tab", Down(Key::Tab), {9}),
      Gives("shift tab", Down(Key::Tab, shift), {0, 15}),
      Gives("ctrl tab", Down(Key::Tab, ctrl), {0, 148}),
      Gives("escape", Down(Key::Escape), {27}),
      Gives("shift escape", Down(Key::Escape, shift), {27}),
      Gives("alt escape", Down(Key::Escape, alt), {0, 1}),
      Gives("ctrl escape", Down(Key::Escape, ctrl), {27}),
      // With Ctrl or Alt no text comes for Space, so its key-down gives the blank.
      Gives("ctrl space", Down(Key::Space, ctrl), {32}),
      Gives("alt space", Down(Key::Space, alt), {32}),
  };
  for (const Case& c : cases)
    ExpectCase(c);
}

TEST(KeyTable, CtrlLetters) {
  // Must stay in alphabetical order and complete, since the index supplies both the case name and
  // the expected code.
  const Key letters[] = {Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G, Key::H, Key::I,
                         Key::J, Key::K, Key::L, Key::M, Key::N, Key::O, Key::P, Key::Q, Key::R,
                         Key::S, Key::T, Key::U, Key::V, Key::W, Key::X, Key::Y, Key::Z};
  for (std::uint8_t i = 0; i < 26; ++i) {
    // Skipping keeps the index in step, so D, at index 3, still expects 4.
    if (letters[i] == Key::C) continue;  // Ctrl+C is Ctrl-Break, below
    const std::string name = std::string("ctrl ") + static_cast<char>('a' + i);
    // The sum is an int, and a braced list of bytes refuses the narrowing without the cast.
    ExpectCase(Gives(name, Down(letters[i], ctrl), {static_cast<std::uint8_t>(i + 1)}));
    ExpectCase(Gives(name + " with shift", Down(letters[i], ctrl_shift),
                     {static_cast<std::uint8_t>(i + 1)}));
  }
  // The first five carry on from Ctrl+Z, which is 26, with 27 to 31. Ctrl+2 gives a pair instead,
  // and Ctrl+1 gives nothing.
  const Case others[] = {
      Gives("ctrl [", Down(Key::LeftBracket, ctrl), {27}),
      Gives("ctrl backslash", Down(Key::Backslash, ctrl), {28}),
      Gives("ctrl ]", Down(Key::RightBracket, ctrl), {29}),
      Gives("ctrl 6", Down(Key::Digit6, ctrl), {30}),
      Gives("ctrl -", Down(Key::Minus, ctrl), {31}),
      Gives("ctrl 2", Down(Key::Digit2, ctrl), {0, 3}),
      Nothing("ctrl 1", Down(Key::Digit1, ctrl)),
  };
  for (const Case& c : others)
    ExpectCase(c);
}

// Letter codes follow the keyboard rows, not the alphabet: Q to P run from 16 to 25, A starts at
// 30 and Z at 44. The digits run from 120 for 1 to 129 for 0, then minus and equals follow. Alt
// outranks Ctrl, so Ctrl+Alt+X gives 0, 45 and not 24.
TEST(KeyTable, AltLettersAndDigits) {
  const Case cases[] = {
      Gives("alt q", Down(Key::Q, alt), {0, 16}),
      Gives("alt p", Down(Key::P, alt), {0, 25}),
      Gives("alt a", Down(Key::A, alt), {0, 30}),
      Gives("alt d", Down(Key::D, alt), {0, 32}),
      Gives("alt l", Down(Key::L, alt), {0, 38}),
      Gives("alt z", Down(Key::Z, alt), {0, 44}),
      Gives("alt x", Down(Key::X, alt), {0, 45}),
      Gives("alt c", Down(Key::C, alt), {0, 46}),
      Gives("alt m", Down(Key::M, alt), {0, 50}),
      Gives("alt shift x", Down(Key::X, KeyModifiers{.shift = true, .alt = true}), {0, 45}),
      Gives("ctrl alt x: Alt decides", Down(Key::X, ctrl_alt), {0, 45}),
      Gives("alt 1", Down(Key::Digit1, alt), {0, 120}),
      Gives("alt 5", Down(Key::Digit5, alt), {0, 124}),
      Gives("alt 9", Down(Key::Digit9, alt), {0, 128}),
      Gives("alt 0", Down(Key::Digit0, alt), {0, 129}),
      Gives("alt -", Down(Key::Minus, alt), {0, 130}),
      Gives("alt =", Down(Key::Equals, alt), {0, 131}),
      Gives("alt /", Down(Key::Slash, alt), {0, 53}),
  };
  for (const Case& c : cases)
    ExpectCase(c);
}

// The Alt codes of the arrows are the plain ones plus 80, as 72 becomes 152 for Up. The Ctrl codes
// have no such offset: Left goes from 75 to 115, but Up from 72 to 141, so each needs its own
// entry.
TEST(KeyTable, CursorKeys) {
  const Case cases[] = {
      Gives("up", Down(Key::Up), {0, 72}),
      Gives("down", Down(Key::Down), {0, 80}),
      Gives("left", Down(Key::Left), {0, 75}),
      Gives("right", Down(Key::Right), {0, 77}),
      Gives("home", Down(Key::Home), {0, 71}),
      Gives("end", Down(Key::End), {0, 79}),
      Gives("page up", Down(Key::PageUp), {0, 73}),
      Gives("page down", Down(Key::PageDown), {0, 81}),
      Gives("insert", Down(Key::Insert), {0, 82}),
      Gives("delete", Down(Key::Delete), {0, 83}),
      Gives("shift up keeps its code", Down(Key::Up, shift), {0, 72}),
      Gives("NumLock does not change the grey keys", Down(Key::Home, num), {0, 71}),
      Gives("ctrl left", Down(Key::Left, ctrl), {0, 115}),
      Gives("ctrl right", Down(Key::Right, ctrl), {0, 116}),
      Gives("ctrl up", Down(Key::Up, ctrl), {0, 141}),
      Gives("ctrl down", Down(Key::Down, ctrl), {0, 145}),
      Gives("ctrl home", Down(Key::Home, ctrl), {0, 119}),
      Gives("ctrl end", Down(Key::End, ctrl), {0, 117}),
      Gives("ctrl page up", Down(Key::PageUp, ctrl), {0, 132}),
      Gives("ctrl page down", Down(Key::PageDown, ctrl), {0, 118}),
      Gives("alt up", Down(Key::Up, alt), {0, 152}),
      Gives("alt down", Down(Key::Down, alt), {0, 160}),
      Gives("alt left", Down(Key::Left, alt), {0, 155}),
      Gives("alt right", Down(Key::Right, alt), {0, 157}),
  };
  for (const Case& c : cases)
    ExpectCase(c);
}

// F1 to F10 form four unbroken runs, starting at 59 plain, 84 with Shift, 94 with Ctrl and 104
// with Alt, so Ctrl+F10 is 94 + 9 = 103. F11 is left out because it toggles full screen.
TEST(KeyTable, FunctionKeys) {
  const Key keys[] = {Key::F1, Key::F2, Key::F3, Key::F4, Key::F5,
                      Key::F6, Key::F7, Key::F8, Key::F9, Key::F10};
  // The bound has to match the length of keys.
  for (std::uint8_t i = 0; i < 10; ++i) {
    const std::string name = std::string("F").append(std::to_string(i + 1));
    ExpectCase(Gives(name, Down(keys[i]), {0, static_cast<std::uint8_t>(59 + i)}));
    ExpectCase(
        Gives("shift " + name, Down(keys[i], shift), {0, static_cast<std::uint8_t>(84 + i)}));
    ExpectCase(Gives("ctrl " + name, Down(keys[i], ctrl), {0, static_cast<std::uint8_t>(94 + i)}));
    ExpectCase(Gives("alt " + name, Down(keys[i], alt), {0, static_cast<std::uint8_t>(104 + i)}));
  }
  // F12 lies outside those runs, and its codes go up by two from one modifier to the next.
  const Case cases[] = {
      Gives("F12", Down(Key::F12), {0, 134}),
      Gives("shift F12", Down(Key::F12, shift), {0, 136}),
      Gives("ctrl F12", Down(Key::F12, ctrl), {0, 138}),
      Gives("alt F12", Down(Key::F12, alt), {0, 140}),
  };
  for (const Case& c : cases)
    ExpectCase(c);
}

// Without Ctrl or Alt, exactly one of NumLock and Shift makes the key a digit, and the key-down
// stays silent; with both or neither it acts as the cursor key. Ctrl overrides this, so Ctrl+KP4
// gives 0, 115 whatever NumLock says. KP5 has no cursor meaning and answers only with Ctrl.
TEST(KeyTable, KeypadFollowsNumLockAndShift) {
  const Case cases[] = {
      Gives("KP7 NumLock off is Home", Down(Key::Keypad7), {0, 71}),
      Gives("KP8 NumLock off is Up", Down(Key::Keypad8), {0, 72}),
      Gives("KP9 NumLock off is PgUp", Down(Key::Keypad9), {0, 73}),
      Gives("KP4 NumLock off is Left", Down(Key::Keypad4), {0, 75}),
      Nothing("KP5 NumLock off", Down(Key::Keypad5)),
      Gives("KP6 NumLock off is Right", Down(Key::Keypad6), {0, 77}),
      Gives("KP1 NumLock off is End", Down(Key::Keypad1), {0, 79}),
      Gives("KP2 NumLock off is Down", Down(Key::Keypad2), {0, 80}),
      Gives("KP3 NumLock off is PgDn", Down(Key::Keypad3), {0, 81}),
      Gives("KP0 NumLock off is Ins", Down(Key::Keypad0), {0, 82}),
      Gives("KP. NumLock off is Del", Down(Key::KeypadPeriod), {0, 83}),
      // The digit then arrives as text input.
      Nothing("KP7 NumLock on types through text", Down(Key::Keypad7, num)),
      Nothing("KP. NumLock on types through text", Down(Key::KeypadPeriod, num)),
      Nothing("Shift+KP7 NumLock off types through text", Down(Key::Keypad7, shift)),
      Gives("Shift+KP7 NumLock on is Home", Down(Key::Keypad7, shift_num), {0, 71}),
      Gives("Ctrl+KP4 is Ctrl+Left", Down(Key::Keypad4, ctrl), {0, 115}),
      Gives("Ctrl+KP4 with NumLock on too", Down(Key::Keypad4, ctrl_num), {0, 115}),
      Gives("Ctrl+KP5", Down(Key::Keypad5, ctrl), {0, 143}),
      Nothing("Alt+KP8", Down(Key::Keypad8, alt)),
      Gives("Ctrl+KP+", Down(Key::KeypadPlus, ctrl), {0, 144}),
      Gives("Alt+KP-", Down(Key::KeypadMinus, alt), {0, 74}),
  };
  for (const Case& c : cases)
    ExpectCase(c);
}

// These keys ask the host for something instead of typing, so their byte lists must be empty.
// Pause needs Ctrl to break, whereas F11 and Print Screen act with the listed modifiers as well as
// alone.
TEST(KeyTable, CommandsAndReservedKeys) {
  const Case cases[] = {
      Break("ctrl c", Down(Key::C, ctrl)),
      Break("ctrl shift c", Down(Key::C, ctrl_shift)),
      Break("ctrl pause", Down(Key::Pause, ctrl)),
      Nothing("pause alone", Down(Key::Pause)),
      FullScreen("F11", Down(Key::F11)),
      FullScreen("shift F11", Down(Key::F11, shift)),
      FullScreen("alt F11", Down(Key::F11, alt)),
      FullScreen("alt enter", Down(Key::Enter, alt)),
      FullScreen("alt keypad enter", Down(Key::KeypadEnter, alt)),
      Screenshot("print screen", Down(Key::PrintScreen)),
      Screenshot("shift print screen", Down(Key::PrintScreen, shift)),
      Screenshot("ctrl print screen", Down(Key::PrintScreen, ctrl)),
      Screenshot("alt print screen", Down(Key::PrintScreen, alt)),
      Nothing("a modifier key or other key", Down(Key::Other, shift)),
  };
  for (const Case& c : cases)
    ExpectCase(c);
}

}  // namespace
}  // namespace quorvin
