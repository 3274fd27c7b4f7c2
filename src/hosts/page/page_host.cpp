#include "page_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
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

// While the program computes, it yields to the browser at least this often,
// so that keys are taken in and frames shown.
constexpr double YieldIntervalMs = 8.0;
// A program that does nothing but poll for a key naps, first this long, and
// each further nap twice as long up to a longest: a key wakes it at once.
// A program that said when its next change is due rests until then instead.
constexpr int FirstPollNapMs = 4;
// The longest single wait: a waiting program looks at its state this often
// even when nothing wakes it.
constexpr int LongestWaitMs = 1000;
// The longest nap of a program that reads the clock between its polls but
// did not say what for: what it watches the clock for is seen in time.
constexpr int LongestClockWatchNapMs = 32;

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
  return key == Key::Equals || key == Key::Minus || key == Key::Digit0 ||
         key == Key::KeypadPlus || key == Key::KeypadMinus || key == Key::Keypad0 ||
         label == "+" || label == "-" || label == "=" || label == "0";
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

struct BrowserBackend::Page {
  // Set by the page at a display refresh: a frame may be shown.
  int frame_due = 1;
  // The next nap of a program that only polls.
  int poll_nap_ms = FirstPollNapMs;
  // Until this time on the clock, the program only looks for a key.
  double nothing_due_before = 0;
  // Whether the program read the clock since its last poll.
  bool clock_read = false;
  std::uint64_t shown_version = 0;
  bool needs_redraw = true;
  double last_yield = 0;
  // The screen as the canvas's RGBA pixels.
  std::vector<std::uint32_t> rgba = std::vector<std::uint32_t>(ScreenWidth * ScreenHeight);
  // Keys come in while the program waits or yields, and are delivered on
  // the program's own way through the backend, where a Ctrl-Break may end it.
  std::deque<PendingKey> pending;

  bool ScreenChanged() const { return needs_redraw || shown_version != ScreenVersion(); }
  void Show();
  // Shows what changed if a frame is due; else asks for the next one.
  void ShowIfDue();
  // Persists the library (PersistLibrary), counted as a yield to the browser.
  void KeepLibrary();
  // Delivers the keys that came.
  void Pump();
  void Wait(int ms);
  // How long a poll that found nothing, after nothing drawn, may rest.
  int PollNap();
  void Yield();
  static EM_BOOL OnKeyDown(int event_type, const EmscriptenKeyboardEvent* event, void* user_data);
  // Queues a key press (`down`) and the text its label types, if any.
  void Take(const KeyEvent& down, std::string_view label, bool repeat);
};

void BrowserBackend::Page::Show() {
  ScreenArea area = TakeChangedArea();
  shown_version = ScreenVersion();
  if (needs_redraw) area = ScreenArea{0, 0, ScreenWidth - 1, ScreenHeight - 1};
  needs_redraw = false;
  if (area.Empty()) return;
  std::uint32_t* corner =
      rgba.data() + static_cast<std::ptrdiff_t>(area.y1) * ScreenWidth + area.x1;
  WriteScaledArea(ScreenPixels(), area, 1, RgbaPalette, corner,
                  ScreenWidth * static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)));
  QuorvinPaint(reinterpret_cast<const std::uint8_t*>(rgba.data()), area.x1, area.y1,
               area.x2 - area.x1 + 1, area.y2 - area.y1 + 1);
  frame_due = 0;
}

void BrowserBackend::Page::ShowIfDue() {
  // What the program wrote is kept before the screen can say it was.
  if (QuorvinLibraryChanged() != 0) KeepLibrary();
  if (!ScreenChanged()) return;
  if (frame_due != 0) Show();
  // The next frame (or this one, when it was not yet due) is allowed from
  // the next display refresh on; a waiting program is woken then only to show
  // what is still unshown.
  QuorvinRequestFrame(ScreenChanged() ? 1 : 0);
}

void BrowserBackend::Page::KeepLibrary() {
  PersistLibrary();
  last_yield = emscripten_get_now();
}

void BrowserBackend::Page::Pump() {
  while (!pending.empty()) {
    PendingKey key = std::move(pending.front());
    pending.pop_front();
    key.event.text = key.text;
    const KeyResult result = TranslateKeyEvent(key.event);
    switch (result.action) {
      case KeyAction::None:
      case KeyAction::ToggleFullScreen:  // done by the page at the key press
        break;
      case KeyAction::Bytes:
        if (key.repeat ? PushRepeatedKeyBytes(result.bytes()) : PushKeyBytes(result.bytes())) {
          QuorvinKeyBytesQueued(result.bytes().data(), static_cast<int>(result.length));
        }
        break;
      case KeyAction::CtrlBreak:
        pending.clear();
        BreakProgram();
      case KeyAction::Screenshot:
        if (!key.repeat) {
          // The picture is the screen buffer itself, shown yet or not.
          needs_redraw = true;
          Show();
          const std::time_t now = std::time(nullptr);
          std::tm local{};
          localtime_r(&now, &local);
          std::array<char, 64> name{};
          if (std::strftime(name.data(), name.size(), "quorvin-%Y-%m-%d-%H%M%S.png", &local) > 0)
            QuorvinDownloadScreen(name.data());
        }
        break;
    }
  }
}

void BrowserBackend::Page::Wait(int ms) {
  QuorvinWait(ms);
  last_yield = emscripten_get_now();
}

int BrowserBackend::Page::PollNap() {
  const double now = emscripten_get_now();
  if (now < nothing_due_before)
    return static_cast<int>(std::min(nothing_due_before - now + 1, double{LongestWaitMs}));
  const int longest = clock_read ? LongestClockWatchNapMs : LongestWaitMs;
  const int nap = std::min(poll_nap_ms, longest);
  poll_nap_ms = std::min(2 * nap, longest);
  return nap;
}

void BrowserBackend::Page::Yield() {
  QuorvinYield();
  last_yield = emscripten_get_now();
}

EM_BOOL BrowserBackend::Page::OnKeyDown(int /*event_type*/, const EmscriptenKeyboardEvent* event,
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

void BrowserBackend::Page::Take(const KeyEvent& down, std::string_view label, bool repeat) {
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
    pending.push_back({{KeyEventKind::TextInput, Key::Other, modifiers, {}},
                       std::string(label),
                       repeat});
  }
  QuorvinWake();
}

BrowserBackend::BrowserBackend() = default;

BrowserBackend::~BrowserBackend() {
  Close();
}

bool BrowserBackend::Open() {
  if (page_) return true;
  auto page = std::make_unique<Page>();
  if (QuorvinOpenCanvas(&page->frame_due) == 0) return false;
  // Keys come to the program only while its screen has the focus.
  emscripten_set_keydown_callback(ScreenTarget, page.get(), EM_TRUE, &Page::OnKeyDown);
  page_ = std::move(page);
  page_->Show();
  page_->last_yield = emscripten_get_now();
  return true;
}

void BrowserBackend::Close() {
  if (!page_) return;
  // The last picture stays on the canvas, as the program left it.
  if (page_->ScreenChanged()) page_->Show();
  emscripten_set_keydown_callback(ScreenTarget, nullptr, EM_TRUE, nullptr);
  page_.reset();
}

void BrowserBackend::Poll(bool drew_since_last_poll) {
  if (!page_) return;
  Page& p = *page_;
  if (!drew_since_last_poll) {
    // Nothing but polling: the program waits for a key.
    p.ShowIfDue();
    p.Wait(p.PollNap());
    p.clock_read = false;
    p.Pump();
    if (KeysWaiting() > 0) p.poll_nap_ms = FirstPollNapMs;
    p.ShowIfDue();
    return;
  }
  p.poll_nap_ms = FirstPollNapMs;
  Serve();
}

void BrowserBackend::WaitForKey() {
  if (!page_) BreakProgram();  // no page: nothing could ever type a key
  Page& p = *page_;
  p.Pump();
  p.ShowIfDue();
  while (KeysWaiting() == 0) {
    p.Wait(LongestWaitMs);
    p.Pump();
    p.ShowIfDue();
  }
}

void BrowserBackend::Delay(std::uint16_t ms) {
  const double deadline = emscripten_get_now() + ms;
  if (!page_) {
    QuorvinWait(ms);
    return;
  }
  Page& p = *page_;
  p.ShowIfDue();
  for (double now = emscripten_get_now(); now < deadline; now = emscripten_get_now()) {
    p.Wait(static_cast<int>(deadline - now) + 1);
    p.Pump();
    p.ShowIfDue();
  }
}

void BrowserBackend::Serve() {
  if (!page_) return;
  Page& p = *page_;
  if (emscripten_get_now() - p.last_yield < YieldIntervalMs) return;
  p.ShowIfDue();
  p.Yield();
  p.Pump();
  p.ShowIfDue();
}

TimeOfDay BrowserBackend::Now() {
  return HostTimeOfDay();
}

std::uint64_t BrowserBackend::Milliseconds() {
  if (page_) page_->clock_read = true;
  return static_cast<std::uint64_t>(emscripten_get_now());
}

void BrowserBackend::NothingDueBefore(std::uint64_t ms) {
  if (page_) page_->nothing_due_before = static_cast<double>(ms);
}

void ReportProgramEnd(int code) {
  if (QuorvinLibraryChanged() != 0) PersistLibrary();
  std::fflush(stdout);
  std::fflush(stderr);
  QuorvinEnded(code);
}

}  // namespace quorvin
