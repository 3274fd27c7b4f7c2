#include "platform/keymap.h"

#include "platform/keyboard.h"

namespace quorvin {

namespace {

// One cell of the table: what a key gives with one set of modifiers.
enum class CellKind : std::uint8_t {
  Nothing,     // no bytes (a text key: its character comes from text input)
  Character,   // one character byte
  Extended,    // 0 followed by a scan code
  CtrlBreak,   // a Ctrl-Break
  FullScreen,  // the window's full-screen switch
  Screenshot,  // the window's screenshot
};

struct Cell {
  CellKind kind = CellKind::Nothing;
  std::uint8_t value = 0;
};

constexpr Cell N{};
constexpr Cell Ch(std::uint8_t c) {
  return {CellKind::Character, c};
}
constexpr Cell Sc(std::uint8_t scan) {
  return {CellKind::Extended, scan};
}
constexpr Cell Brk{CellKind::CtrlBreak, 0};
constexpr Cell Fs{CellKind::FullScreen, 0};
constexpr Cell Shot{CellKind::Screenshot, 0};

// A key's row, as a PC keyboard BIOS has it: plain, with Shift, Ctrl, Alt.
struct Row {
  Key key;
  Cell plain, shift, ctrl, alt;
};

// Letters and digits type their characters through text input; here are
// only their Ctrl and Alt codes.
constexpr Row Letter(Key key, std::uint8_t ctrl_code, std::uint8_t alt_scan) {
  return {key, N, N, Ch(ctrl_code), Sc(alt_scan)};
}
constexpr Row TextKey(Key key, Cell ctrl, Cell alt) {
  return {key, N, N, ctrl, alt};
}
constexpr Row Function(Key key, std::uint8_t scan, std::uint8_t shift, std::uint8_t ctrl,
                       std::uint8_t alt) {
  return {key, Sc(scan), Sc(shift), Sc(ctrl), Sc(alt)};
}
// Cursor keys give the same code with or without Shift.
constexpr Row Cursor(Key key, std::uint8_t scan, std::uint8_t ctrl, std::uint8_t alt) {
  return {key, Sc(scan), Sc(scan), Sc(ctrl), Sc(alt)};
}
// Keypad keys in their cursor role (NumLock off); no Alt codes, as the PC
// keeps Alt with the keypad for typing character numbers.
constexpr Row KeypadCursor(Key key, Cell cursor, std::uint8_t ctrl) {
  return {key, cursor, cursor, Sc(ctrl), N};
}

constexpr Row KeyTable[] = {
    Letter(Key::A, 1, 30),
    Letter(Key::B, 2, 48),
    {Key::C, N, N, Brk, Sc(46)},
    Letter(Key::D, 4, 32),
    Letter(Key::E, 5, 18),
    Letter(Key::F, 6, 33),
    Letter(Key::G, 7, 34),
    Letter(Key::H, 8, 35),
    Letter(Key::I, 9, 23),
    Letter(Key::J, 10, 36),
    Letter(Key::K, 11, 37),
    Letter(Key::L, 12, 38),
    Letter(Key::M, 13, 50),
    Letter(Key::N, 14, 49),
    Letter(Key::O, 15, 24),
    Letter(Key::P, 16, 25),
    Letter(Key::Q, 17, 16),
    Letter(Key::R, 18, 19),
    Letter(Key::S, 19, 31),
    Letter(Key::T, 20, 20),
    Letter(Key::U, 21, 22),
    Letter(Key::V, 22, 47),
    Letter(Key::W, 23, 17),
    Letter(Key::X, 24, 45),
    Letter(Key::Y, 25, 21),
    Letter(Key::Z, 26, 44),

    TextKey(Key::Digit1, N, Sc(120)),
    TextKey(Key::Digit2, Sc(3), Sc(121)),  // Ctrl+2 is the NUL key: 0, 3
    TextKey(Key::Digit3, N, Sc(122)),
    TextKey(Key::Digit4, N, Sc(123)),
    TextKey(Key::Digit5, N, Sc(124)),
    TextKey(Key::Digit6, Ch(30), Sc(125)),
    TextKey(Key::Digit7, N, Sc(126)),
    TextKey(Key::Digit8, N, Sc(127)),
    TextKey(Key::Digit9, N, Sc(128)),
    TextKey(Key::Digit0, N, Sc(129)),
    TextKey(Key::Minus, Ch(31), Sc(130)),
    TextKey(Key::Equals, N, Sc(131)),
    TextKey(Key::LeftBracket, Ch(27), Sc(26)),
    TextKey(Key::RightBracket, Ch(29), Sc(27)),
    TextKey(Key::Backslash, Ch(28), Sc(43)),
    TextKey(Key::Semicolon, N, Sc(39)),
    TextKey(Key::Apostrophe, N, Sc(40)),
    TextKey(Key::Grave, N, Sc(41)),
    TextKey(Key::Comma, N, Sc(51)),
    TextKey(Key::Period, N, Sc(52)),
    TextKey(Key::Slash, N, Sc(53)),
    // Space types its blank through text input; with Ctrl or Alt, which keep
    // text input back, the PC still gives the blank.
    TextKey(Key::Space, Ch(KeySpace), Ch(KeySpace)),

    {Key::Enter, Ch(KeyEnter), Ch(KeyEnter), Ch(10), Fs},
    {Key::Backspace, Ch(KeyBackspace), Ch(KeyBackspace), Ch(127), Sc(14)},
    {Key::Tab, Ch(KeyTab), Sc(15), Sc(148), Sc(165)},
    {Key::Escape, Ch(KeyEsc), Ch(KeyEsc), Ch(KeyEsc), Sc(1)},

    Cursor(Key::Up, ScanUp, 141, 152),
    Cursor(Key::Down, ScanDown, 145, 160),
    Cursor(Key::Left, ScanLeft, 115, 155),
    Cursor(Key::Right, ScanRight, 116, 157),
    Cursor(Key::Home, ScanHome, 119, 151),
    Cursor(Key::End, ScanEnd, 117, 159),
    Cursor(Key::PageUp, ScanPageUp, 132, 153),
    Cursor(Key::PageDown, ScanPageDown, 118, 161),
    Cursor(Key::Insert, ScanInsert, 146, 162),
    Cursor(Key::Delete, ScanDelete, 147, 163),

    Function(Key::F1, 59, 84, 94, 104),
    Function(Key::F2, 60, 85, 95, 105),
    Function(Key::F3, 61, 86, 96, 106),
    Function(Key::F4, 62, 87, 97, 107),
    Function(Key::F5, 63, 88, 98, 108),
    Function(Key::F6, 64, 89, 99, 109),
    Function(Key::F7, 65, 90, 100, 110),
    Function(Key::F8, 66, 91, 101, 111),
    Function(Key::F9, 67, 92, 102, 112),
    Function(Key::F10, 68, 93, 103, 113),
    {Key::F11, Fs, Fs, Fs, Fs},
    Function(Key::F12, 134, 136, 138, 140),

    KeypadCursor(Key::Keypad7, Sc(ScanHome), 119),
    KeypadCursor(Key::Keypad8, Sc(ScanUp), 141),
    KeypadCursor(Key::Keypad9, Sc(ScanPageUp), 132),
    KeypadCursor(Key::Keypad4, Sc(ScanLeft), 115),
    KeypadCursor(Key::Keypad5, N, 143),
    KeypadCursor(Key::Keypad6, Sc(ScanRight), 116),
    KeypadCursor(Key::Keypad1, Sc(ScanEnd), 117),
    KeypadCursor(Key::Keypad2, Sc(ScanDown), 145),
    KeypadCursor(Key::Keypad3, Sc(ScanPageDown), 118),
    KeypadCursor(Key::Keypad0, Sc(ScanInsert), 146),
    KeypadCursor(Key::KeypadPeriod, Sc(ScanDelete), 147),
    {Key::KeypadEnter, Ch(KeyEnter), Ch(KeyEnter), Ch(10), Fs},
    TextKey(Key::KeypadPlus, Sc(144), Sc(78)),
    TextKey(Key::KeypadMinus, Sc(142), Sc(74)),
    TextKey(Key::KeypadMultiply, Sc(150), Sc(55)),
    TextKey(Key::KeypadDivide, Sc(149), Sc(164)),

    {Key::Pause, N, N, Brk, N},
    // Print Screen, with any modifiers, is the window's screenshot; as with
    // the PC's BIOS, which printed the screen, the key never reaches a program.
    {Key::PrintScreen, Shot, Shot, Shot, Shot},
};

const Row* FindRow(Key key) {
  for (const Row& row : KeyTable) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// The keypad keys that type a digit or '.' when NumLock says so.
bool IsKeypadNumber(Key key) {
  return (key >= Key::Keypad0 && key <= Key::Keypad9) || key == Key::KeypadPeriod;
}

KeyResult FromCell(Cell cell) {
  KeyResult result;
  switch (cell.kind) {
    case CellKind::Nothing:
      break;
    case CellKind::Character:
      result.action = KeyAction::Bytes;
      result.buffer[0] = cell.value;
      result.length = 1;
      break;
    case CellKind::Extended:
      result.action = KeyAction::Bytes;
      result.buffer[0] = 0;
      result.buffer[1] = cell.value;
      result.length = 2;
      break;
    case CellKind::CtrlBreak:
      result.action = KeyAction::CtrlBreak;
      break;
    case CellKind::FullScreen:
      result.action = KeyAction::ToggleFullScreen;
      break;
    case CellKind::Screenshot:
      result.action = KeyAction::Screenshot;
      break;
  }
  return result;
}

KeyResult TranslateKeyDown(Key key, const KeyModifiers& mods) {
  const Row* row = FindRow(key);
  if (row == nullptr) return {};
  if (mods.alt) return FromCell(row->alt);
  if (mods.ctrl) return FromCell(row->ctrl);
  // NumLock turns the keypad into digits, and Shift turns it back; a digit
  // arrives as text input like any other character.
  if (IsKeypadNumber(key) && mods.num_lock != mods.shift) return {};
  return FromCell(mods.shift ? row->shift : row->plain);
}

// The printable ASCII characters of typed text. With Ctrl or Alt held the key
// gave its own code on key-down, so its text is not typed as well.
KeyResult TranslateText(std::string_view text, const KeyModifiers& mods) {
  KeyResult result;
  if (mods.ctrl || mods.alt) return result;
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 32 || byte > 126 || result.length == result.buffer.size()) continue;
    result.buffer[result.length++] = byte;
  }
  if (result.length > 0) result.action = KeyAction::Bytes;
  return result;
}

}  // namespace

KeyResult TranslateKeyEvent(const KeyEvent& event) {
  if (event.kind == KeyEventKind::TextInput) return TranslateText(event.text, event.modifiers);
  return TranslateKeyDown(event.key, event.modifiers);
}

}  // namespace quorvin
