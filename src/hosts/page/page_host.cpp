#include "page_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"
#include "platform/palette.h"
#include "platform/screen_pixels.h"

// The page's side of the host, in page_host.js.
extern "C" {
int QuorvinOpenCanvas(int* frame_due);
void QuorvinPaint(const std::uint8_t* rgba, int x, int y, int w, int h);
void QuorvinRequestFrame(int wake);
void QuorvinWake();
void QuorvinWait(int ms);
void QuorvinYield();
void QuorvinToggleFullScreen();
void QuorvinDownloadScreen(const char* name);
int QuorvinSyncLibrary();
int QuorvinLibraryChanged();
void QuorvinLeaveScreen();
void QuorvinKeyBytesQueued(const std::uint8_t* bytes, int count);
void QuorvinEnded(int code);
}

namespace quorvin {

namespace {

// The page's element whose key presses are the program's: its screen.
constexpr const char* ScreenTarget = "#screen";

// Set by the page at a display refresh it was asked for: a frame may be shown.
// Kept here rather than with the open page, as the refresh may come after
// the page is closed.
int frame_due = 1;

// Writes the world library (the program's current directory) to the
// browser's persistent storage and waits until that is done. When the storage
// refuses it (full, or not available in a private window), says so in one
// line on the console; the next change tries again.
void PersistLibrary() {
  if (QuorvinSyncLibrary() == 0) {
    std::fprintf(stderr, "quorvin: the world library could not be kept in the browser's storage\n");
    std::fflush(stderr);
  }
}

// The 16 standard colours as the canvas's bytes R, G, B, A in memory.
constexpr std::array<std::uint32_t, 16> RgbaPalette = PackedPalette(0, 8, 16);

Key Offset(Key first, int offset) {
  return static_cast<Key>(static_cast<int>(first) + offset);
}

// The digit of names such as "Digit7", "Numpad7", "F7", "F12"; -1 otherwise.
int NumberAfter(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
  int number = 0;
  for (const char ch : name.substr(prefix.size())) {
    if (ch < '0' || ch > '9' || number > 10) return -1;
    number = number * 10 + (ch - '0');
  }
  return number;
}

struct NamedKey {
  std::string_view code;
  Key key;
};

// KeyboardEvent.code of the keys not counted in rows.
constexpr NamedKey NamedKeys[] = {
    {"Minus", Key::Minus},
    {"Equal", Key::Equals},
    {"BracketLeft", Key::LeftBracket},
    {"BracketRight", Key::RightBracket},
    {"Backslash", Key::Backslash},
    {"IntlBackslash", Key::Backslash},
    {"Semicolon", Key::Semicolon},
    {"Quote", Key::Apostrophe},
    {"Backquote", Key::Grave},
    {"Comma", Key::Comma},
    {"Period", Key::Period},
    {"Slash", Key::Slash},
    {"Space", Key::Space},
    {"Enter", Key::Enter},
    {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},
    {"Escape", Key::Escape},
    {"ArrowUp", Key::Up},
    {"ArrowDown", Key::Down},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"Insert", Key::Insert},
    {"Delete", Key::Delete},
    {"NumpadDecimal", Key::KeypadPeriod},
    {"NumpadEnter", Key::KeypadEnter},
    {"NumpadAdd", Key::KeypadPlus},
    {"NumpadSubtract", Key::KeypadMinus},
    {"NumpadMultiply", Key::KeypadMultiply},
    {"NumpadDivide", Key::KeypadDivide},
    {"Pause", Key::Pause},
    {"PrintScreen", Key::PrintScreen},
};

// Letters go by the label the layout gives the key (`key`), everything else
// by position (`code`).
Key KeyFromEvent(std::string_view code, std::string_view label) {
  if (label.size() == 1) {
    const char ch = label[0];
    if (ch >= 'a' && ch <= 'z') return Offset(Key::A, ch - 'a');
    if (ch >= 'A' && ch <= 'Z') return Offset(Key::A, ch - 'A');
  }
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return Offset(Key::A, code[3] - 'A');
  if (const int digit = NumberAfter(code, "Digit"); digit >= 0 && digit <= 9)
    return Offset(Key::Digit0, digit);
  if (const int digit = NumberAfter(code, "Numpad"); digit >= 0 && digit <= 9)
    return Offset(Key::Keypad0, digit);
  if (const int number = NumberAfter(code, "F"); number >= 1 && number <= 12)
    return Offset(Key::F1, number - 1);
  for (const NamedKey& named : NamedKeys) {
    if (named.code == code) return named.key;
  }
  // Ctrl+Pause is reported as "Cancel" by some browsers.
  if (label == "Pause" || label == "Cancel") return Key::Pause;
  return Key::Other;
}

// The browser's own keys, which stay the browser's while the screen has the
// focus: reload (F5, Ctrl+R), find (Ctrl+F), zoom (Ctrl with +, - or 0) and
// the developer tools (F12, Ctrl+Shift+I, J or K). The program never acts on
// what they would give.
bool BrowserKeeps(Key key, std::string_view label, const KeyModifiers& modifiers) {
  if (modifiers.alt) return false;
  if (key == Key::F5) return true;
  if (key == Key::F12) return !modifiers.ctrl && !modifiers.shift;
  if (!modifiers.ctrl) return false;
  if (key == Key::R) return true;
  if (key == Key::F) return !modifiers.shift;
  if (modifiers.shift && (key == Key::I || key == Key::J || key == Key::K)) return true;
  // Zoom goes by the key's label too, for layouts where + or - lies elsewhere.
  return key == Key::Equals || key == Key::Minus || key == Key::Digit0 || key == Key::KeypadPlus ||
         key == Key::KeypadMinus || key == Key::Keypad0 || label == "+" || label == "-" ||
         label == "=" || label == "0";
}

// F6 alone hands the focus to the page, as it moves between the parts of a
// browser's window; the program never acts on its bytes (0, 64).
bool LeavesScreen(Key key, const KeyModifiers& modifiers) {
  return key == Key::F6 && !modifiers.shift && !modifiers.ctrl && !modifiers.alt;
}

// Whether `text` is one character in UTF-8: the text a key typed, unlike
// names such as "Enter" or "Dead".
bool IsOneCharacter(std::string_view text) {
  if (text.empty()) return false;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  return text.size() == length;
}

// One key press as the page reported it, kept until the program looks.
struct PendingKey {
  KeyEvent event;
  std::string text;
  bool repeat = false;
};

}  // namespace

struct PageHost::Page {
  // The screen as the canvas's RGBA pixels.
  std::vector<std::uint32_t> rgba = std::vector<std::uint32_t>(ScreenWidth * ScreenHeight);
  // Keys come in while the program rests, and are handed on on the
  // program's own way through the host, where a Ctrl-Break may end it.
  std::deque<PendingKey> pending;

  static EM_BOOL OnKeyDown(int event_type, const EmscriptenKeyboardEvent* event, void* user_data);
  // Queues a key press (`down`) and the text its label types, if any.
  void Take(const KeyEvent& down, std::string_view label, bool repeat);
};

EM_BOOL PageHost::Page::OnKeyDown(int /*event_type*/, const EmscriptenKeyboardEvent* event,
                                  void* user_data) {
  // Keys the browser keeps for itself with the Meta key (the system's own
  // shortcuts) stay the browser's.
  if (event->metaKey) return EM_FALSE;
  const std::string_view code(event->code);
  const std::string_view label(event->key);
  const Key key = KeyFromEvent(code, label);
  // The page has no NumLock state to ask; a keypad key that types a digit
  // says it is on.
  const bool keypad_digit =
      code.starts_with("Numpad") && label.size() == 1 && label[0] >= '0' && label[0] <= '9';
  const KeyModifiers modifiers{.shift = event->shiftKey != 0,
                               .ctrl = event->ctrlKey != 0,
                               .alt = event->altKey != 0,
                               .num_lock = keypad_digit};
  if (BrowserKeeps(key, label, modifiers)) return EM_FALSE;
  if (LeavesScreen(key, modifiers)) {
    QuorvinLeaveScreen();
  } else {
    static_cast<Page*>(user_data)->Take({KeyEventKind::KeyDown, key, modifiers, {}}, label,
                                        event->repeat != 0);
  }
  return EM_TRUE;  // no scrolling, no find-as-you-type, no moving the focus
}

void PageHost::Page::Take(const KeyEvent& down, std::string_view label, bool repeat) {
  const KeyModifiers& modifiers = down.modifiers;
  // Full screen must be asked for while the browser handles the key press.
  if (TranslateKeyEvent(down).action == KeyAction::ToggleFullScreen) {
    if (!repeat) QuorvinToggleFullScreen();
    return;
  }
  // Input far beyond what the key stream holds is dropped here already.
  if (pending.size() >= KeyStreamCapacity) return;
  pending.push_back({down, {}, repeat});
  if (IsOneCharacter(label)) {
    pending.push_back(
        {{KeyEventKind::TextInput, Key::Other, modifiers, {}}, std::string(label), repeat});
  }
  QuorvinWake();
}

PageHost::PageHost() = default;

PageHost::~PageHost() {
  if (page_) Close();
}

bool PageHost::Open() {
  if (page_) return true;
  auto page = std::make_unique<Page>();
  if (QuorvinOpenCanvas(&frame_due) == 0) return false;
  // Keys come to the program only while its screen has the focus.
  emscripten_set_keydown_callback(ScreenTarget, page.get(), EM_TRUE, &Page::OnKeyDown);
  page_ = std::move(page);
  return true;
}

void PageHost::Close() {
  // The last picture stays on the canvas, as the program left it.
  emscripten_set_keydown_callback(ScreenTarget, nullptr, EM_TRUE, nullptr);
  page_.reset();
}

bool PageHost::Show(const ScreenArea& changed, bool whole) {
  const ScreenArea area = whole ? ScreenArea{0, 0, ScreenWidth - 1, ScreenHeight - 1} : changed;
  if (area.Empty()) return true;
  std::uint32_t* corner =
      page_->rgba.data() + static_cast<std::ptrdiff_t>(area.y1) * ScreenWidth + area.x1;
  WriteScaledArea(ScreenPixels(), area, 1, RgbaPalette, corner,
                  ScreenWidth * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)));
  QuorvinPaint(reinterpret_cast<const std::uint8_t*>(page_->rgba.data()), area.x1, area.y1,
               area.x2 - area.x1 + 1, area.y2 - area.y1 + 1);
  // The next frame is allowed from the next display refresh on.
  frame_due = 0;
  QuorvinRequestFrame(0);
  return true;
}

bool PageHost::FrameDue() {
  if (frame_due != 0) return true;
  // A resting program is woken at the refresh, to show what is still unshown.
  QuorvinRequestFrame(1);
  return false;
}

void PageHost::BeforeShowing() {
  if (QuorvinLibraryChanged() != 0) PersistLibrary();
}

void PageHost::TakeEvents(HostEvents& events) {
  // Taken out first: a Ctrl-Break among them ends the program, and the keys
  // after it with it.
  std::deque<PendingKey> keys;
  keys.swap(page_->pending);
  for (PendingKey& key : keys) {
    key.event.text = key.text;
    events.TakeKey(key.event, key.repeat);
  }
}

void PageHost::RestUntil(std::uint64_t until_us) {
  const double rest_ms = static_cast<double>(until_us) / 1000 - emscripten_get_now();
  if (rest_ms > 0) {
    QuorvinWait(static_cast<int>(std::ceil(rest_ms)));
  } else {
    QuorvinYield();
  }
}

std::uint64_t PageHost::ClockUs() {
  return static_cast<std::uint64_t>(emscripten_get_now() * 1000);
}

void PageHost::SaveScreenshot() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 64> name{};
  if (std::strftime(name.data(), name.size(), "quorvin-%Y-%m-%d-%H%M%S.png", &local) > 0)
    QuorvinDownloadScreen(name.data());
}

void PageHost::KeyBytesQueued(std::span<const std::uint8_t> bytes) {
  QuorvinKeyBytesQueued(bytes.data(), static_cast<int>(bytes.size()));
}

void ReportProgramEnd(int code) {
  if (QuorvinLibraryChanged() != 0) PersistLibrary();
  std::fflush(stdout);
  std::fflush(stderr);
  QuorvinEnded(code);
}

}  // namespace quorvin
