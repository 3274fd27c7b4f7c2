#include "hosts/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/keymap.h"
#include "platform/palette.h"
#include "platform/screen_pixels.h"
#include "screenshot.h"
#include "window_picture.h"

namespace quorvin {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// While the program computes and draws, events are taken in at most this
// often: each look goes through the X connection for several microseconds,
// and a key still reaches the program well within one frame.
constexpr std::chrono::microseconds PumpInterval = 4ms;
// In those polls the clock is looked at about this often, for the events
// and for frames that fall due.
constexpr std::chrono::microseconds ClockLookInterval = 100us;
// Reading the clock costs about as much as a short cycle's drawing, so while
// polls come faster than that, only every few of them look at it: at most
// this many.
constexpr int MaxPollsPerClockLook = 16;
// While the program waits, it looks at the events this often. SDL's own
// waiting is not used: it wakes itself through a second connection to the X
// server, and a wake-up still on its way when the window is destroyed ends the
// process with an X error. Sleeping between looks costs about 1 % of a core,
// and a key waits at most this long to be seen.
constexpr auto Nap = 4ms;
// Used when the display does not tell its refresh rate.
constexpr Clock::duration DefaultFrameInterval = 16667us;

// The 16 standard colours as 0xAARRGGBB, for window surfaces whose pixels
// are not 4 bytes (SDL converts them from this format).
constexpr std::array<std::uint32_t, 16> ArgbPalette = PackedPalette(16, 8, 0);

// The signals that ask the program to stop: each ends it as Ctrl-Break does.
constexpr std::array<int, 3> StopSignals = {SIGINT, SIGTERM, SIGHUP};

// Set by a stop signal; the next look at the events ends the program, so that
// no file is left half written by a handler that ended it mid-operation.
volatile std::sig_atomic_t stop_requested = 0;

void OnStopSignal(int /*signal*/) {
  stop_requested = 1;
}

// Video drivers that draw where nobody can see.
bool IsInvisibleDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

bool IsAbsolutePath(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/';
}

// Whether the Wayland library has a display to try: a socket handed down,
// or a display named by an absolute path or found in the runtime directory.
// Without one it can only fail, after printing on standard error that the
// runtime directory is not set.
bool WaylandDisplayThere() {
  return IsSet("WAYLAND_SOCKET") || IsAbsolutePath("WAYLAND_DISPLAY") ||
         IsAbsolutePath("XDG_RUNTIME_DIR");
}

// The video drivers SDL may start when the user chose none, in its own order
// of preference: those that show a window, and Wayland only when it has a
// display to try. Empty when there is none.
std::string VisibleDrivers() {
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (name == nullptr || IsInvisibleDriver(name)) continue;
    if (std::string_view(name) == "wayland" && !WaylandDisplayThere()) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  return drivers;
}

KeyModifiers ModifiersFromSdl(Uint16 mod) {
  return KeyModifiers{.shift = (mod & KMOD_SHIFT) != 0,
                      .ctrl = (mod & KMOD_CTRL) != 0,
                      .alt = (mod & KMOD_ALT) != 0,
                      .num_lock = (mod & KMOD_NUM) != 0};
}

Key Offset(Key first, int offset) {
  return static_cast<Key>(static_cast<int>(first) + offset);
}

// Letters go by the label the layout gives the key, everything else by position.
Key KeyFromSdl(const SDL_Keysym& keysym) {
  if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) return Offset(Key::A, keysym.sym - SDLK_a);
  const SDL_Scancode code = keysym.scancode;
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return Offset(Key::A, code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
    return Offset(Key::Digit1, code - SDL_SCANCODE_1);
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    return Offset(Key::F1, code - SDL_SCANCODE_F1);
  }
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
    return Offset(Key::Keypad1, code - SDL_SCANCODE_KP_1);
  }
  switch (code) {
    case SDL_SCANCODE_0:
      return Key::Digit0;
    case SDL_SCANCODE_MINUS:
      return Key::Minus;
    case SDL_SCANCODE_EQUALS:
      return Key::Equals;
    case SDL_SCANCODE_LEFTBRACKET:
      return Key::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return Key::RightBracket;
    case SDL_SCANCODE_BACKSLASH:
      return Key::Backslash;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return Key::Backslash;
    case SDL_SCANCODE_SEMICOLON:
      return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return Key::Apostrophe;
    case SDL_SCANCODE_GRAVE:
      return Key::Grave;
    case SDL_SCANCODE_COMMA:
      return Key::Comma;
    case SDL_SCANCODE_PERIOD:
      return Key::Period;
    case SDL_SCANCODE_SLASH:
      return Key::Slash;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_RETURN:
      return Key::Enter;
    case SDL_SCANCODE_RETURN2:
      return Key::Enter;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_HOME:
      return Key::Home;
    case SDL_SCANCODE_END:
      return Key::End;
    case SDL_SCANCODE_PAGEUP:
      return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return Key::PageDown;
    case SDL_SCANCODE_INSERT:
      return Key::Insert;
    case SDL_SCANCODE_DELETE:
      return Key::Delete;
    case SDL_SCANCODE_KP_0:
      return Key::Keypad0;
    case SDL_SCANCODE_KP_PERIOD:
      return Key::KeypadPeriod;
    case SDL_SCANCODE_KP_ENTER:
      return Key::KeypadEnter;
    case SDL_SCANCODE_KP_PLUS:
      return Key::KeypadPlus;
    case SDL_SCANCODE_KP_MINUS:
      return Key::KeypadMinus;
    case SDL_SCANCODE_KP_MULTIPLY:
      return Key::KeypadMultiply;
    case SDL_SCANCODE_KP_DIVIDE:
      return Key::KeypadDivide;
    case SDL_SCANCODE_PAUSE:
      return Key::Pause;
    case SDL_SCANCODE_PRINTSCREEN:
      return Key::PrintScreen;
    default:
      break;
  }
  if (keysym.sym == SDLK_PAUSE) return Key::Pause;
  return Key::Other;
}

// The largest whole multiple of 640 x 480 that fits the desktop's usable area.
int WindowScale() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return PlaceScreen(usable.w, usable.h).scale;
}

}  // namespace

// Everything the open window holds.
struct SdlBackend::Window {
  SDL_Window* window = nullptr;
  bool full_screen = false;
  // The window lost its picture (exposed, resized) and must be drawn whole.
  bool needs_redraw = true;
  // The screen version the window shows.
  std::uint64_t shown_version = 0;
  Clock::time_point last_pump{};
  // How many polls go by between looks at the clock, and how many are left.
  int polls_per_clock_look = 1;
  int polls_until_clock_look = 1;
  Clock::time_point last_clock_look{};
  Clock::time_point last_present{};
  Clock::duration frame_interval = DefaultFrameInterval;
  // Beside a window surface of another pixel size: the changed part as
  // ARGB8888, converted into the surface's format from here.
  std::vector<std::uint32_t> converted;
  // The modifiers as of the latest key event; text input is judged by them.
  KeyModifiers modifiers;
  // Whether the latest key-down event was an auto-repeat: the text input that
  // follows it comes from the same key.
  bool key_repeating = false;
  // The stop signals' handlers to put back on closing, once ours are set.
  bool signals_caught = false;
  std::array<struct sigaction, StopSignals.size()> old_handlers{};

  bool Create();
  void Destroy();
  bool ScreenChanged() const { return shown_version != ScreenVersion(); }
  // Presents the changes, or the whole picture when the window lost it.
  void Show();
  // Writes `area` of the screen into the window surface; returns the window
  // pixels it covers.
  SDL_Rect WritePixels(SDL_Surface& surface, const ScreenPlacement& placement,
                       const ScreenArea& area);
  // Shows what changed, but never more than one frame per display refresh:
  // until the next one is due, changes gather on the screen. A window that
  // lost its picture is drawn again at once.
  void ShowIfDue() {
    if (needs_redraw || (ScreenChanged() && Clock::now() - last_present >= frame_interval)) Show();
  }
  // Whether this poll of a computing program looks at the clock; if so, the
  // time it read is in last_clock_look.
  bool ClockLookDue();
  // Takes in every pending event, then acts on a signal that came.
  void Pump();
  // Sleeps until `until`, or for one nap if that is sooner, then takes in the
  // events and shows the screen if a frame is due.
  void NapAndPump(Clock::time_point until);
  void Handle(const SDL_Event& event);
  void Deliver(const KeyResult& result, bool repeat);
  void ToggleFullScreen();
};

bool SdlBackend::Window::Create() {
  const int scale = WindowScale();
  window = SDL_CreateWindow("Quorvin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            ScreenWidth * scale, ScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return false;
  SDL_SetWindowMinimumSize(window, ScreenWidth, ScreenHeight);
  if (SDL_GetWindowSurface(window) == nullptr) return false;

  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    frame_interval = std::chrono::duration_cast<Clock::duration>(1s) / mode.refresh_rate;
  }
  SDL_StartTextInput();

  stop_requested = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < StopSignals.size(); ++i)
    sigaction(StopSignals[i], &action, &old_handlers[i]);
  signals_caught = true;
  return true;
}

void SdlBackend::Window::Destroy() {
  if (signals_caught) {
    for (std::size_t i = 0; i < StopSignals.size(); ++i)
      sigaction(StopSignals[i], &old_handlers[i], nullptr);
    signals_caught = false;
  }
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
}

void SdlBackend::Window::Show() {
  // A resized window gets a new surface, so it is asked for on every frame.
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  const ScreenPlacement placement = PlaceScreen(surface->w, surface->h);
  const ScreenArea visible = VisibleScreenArea(placement, surface->w, surface->h);
  const ScreenArea changed = TakeChangedArea();
  shown_version = ScreenVersion();
  if (needs_redraw) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    WritePixels(*surface, placement, visible);
    last_present = Clock::now();
    SDL_UpdateWindowSurface(window);
    needs_redraw = false;
    return;
  }
  // Otherwise only what was drawn since the last frame is written and
  // presented: the window surface keeps its pixels between frames.
  const ScreenArea area = Intersection(changed, visible);
  if (area.Empty()) return;
  const SDL_Rect rect = WritePixels(*surface, placement, area);
  // Frames are paced by when they reach the window, not by when they were drawn.
  last_present = Clock::now();
  SDL_UpdateWindowSurfaceRects(window, &rect, 1);
}

SDL_Rect SdlBackend::Window::WritePixels(SDL_Surface& surface, const ScreenPlacement& placement,
                                         const ScreenArea& area) {
  const SDL_Rect rect{
      placement.left + area.x1 * placement.scale, placement.top + area.y1 * placement.scale,
      (area.x2 - area.x1 + 1) * placement.scale, (area.y2 - area.y1 + 1) * placement.scale};
  if (area.Empty() || SDL_LockSurface(&surface) != 0) return rect;
  auto* corner = static_cast<std::uint8_t*>(surface.pixels) +
                 static_cast<std::ptrdiff_t>(rect.y) * surface.pitch +
                 static_cast<std::ptrdiff_t>(rect.x) * surface.format->BytesPerPixel;
  if (surface.format->BytesPerPixel == 4) {
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      colours[i] =
          SDL_MapRGB(surface.format, VgaPalette[i].red, VgaPalette[i].green, VgaPalette[i].blue);
    }
    WriteScaledArea(ScreenPixels(), area, placement.scale, colours,
                    reinterpret_cast<std::uint32_t*>(corner), surface.pitch);
  } else {
    converted.resize(static_cast<std::size_t>(rect.w) * rect.h);
    const int pitch = rect.w * static_cast<int>(sizeof(std::uint32_t));
    WriteScaledArea(ScreenPixels(), area, placement.scale, ArgbPalette, converted.data(), pitch);
    SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_ARGB8888, converted.data(), pitch,
                      surface.format->format, corner, surface.pitch);
  }
  SDL_UnlockSurface(&surface);
  return rect;
}

bool SdlBackend::Window::ClockLookDue() {
  if (--polls_until_clock_look > 0) return false;
  const Clock::time_point now = Clock::now();
  // Polls are counted between looks for as long as they come faster than
  // the look interval, and every poll looks again as soon as they come slower.
  const Clock::duration since_last_look = now - last_clock_look;
  last_clock_look = now;
  if (since_last_look < ClockLookInterval) {
    polls_per_clock_look = std::min(2 * polls_per_clock_look, MaxPollsPerClockLook);
  } else if (since_last_look > 2 * ClockLookInterval) {
    polls_per_clock_look = 1;
  }
  polls_until_clock_look = polls_per_clock_look;
  return true;
}

void SdlBackend::Window::Pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0)
    Handle(event);
  last_pump = Clock::now();
  // A key may change what a cycle costs (another style, another world), so
  // the next poll looks at the clock again.
  if (KeysWaiting() > 0) polls_per_clock_look = polls_until_clock_look = 1;
  if (stop_requested != 0) BreakProgram();
}

void SdlBackend::Window::NapAndPump(Clock::time_point until) {
  std::this_thread::sleep_until(std::min(until, Clock::now() + Nap));
  Pump();
  ShowIfDue();
}

void SdlBackend::Window::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      BreakProgram();
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          BreakProgram();
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys held while the focus went elsewhere are released for us.
          SDL_ResetKeyboard();
          modifiers = KeyModifiers{.num_lock = modifiers.num_lock};
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          needs_redraw = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      modifiers = ModifiersFromSdl(event.key.keysym.mod);
      key_repeating = event.key.repeat != 0;
      Deliver(
          TranslateKeyEvent({KeyEventKind::KeyDown, KeyFromSdl(event.key.keysym), modifiers, {}}),
          key_repeating);
      break;
    case SDL_KEYUP:
      modifiers = ModifiersFromSdl(event.key.keysym.mod);
      break;
    case SDL_TEXTINPUT:
      Deliver(TranslateKeyEvent({KeyEventKind::TextInput, Key::Other, modifiers, event.text.text}),
              key_repeating);
      break;
    default:
      break;
  }
}

void SdlBackend::Window::Deliver(const KeyResult& result, bool repeat) {
  switch (result.action) {
    case KeyAction::None:
      break;
    case KeyAction::Bytes:
      if (repeat) {
        PushRepeatedKeyBytes(result.bytes());
      } else {
        PushKeyBytes(result.bytes());
      }
      break;
    case KeyAction::CtrlBreak:
      BreakProgram();
    case KeyAction::ToggleFullScreen:
      if (!repeat) ToggleFullScreen();
      break;
    case KeyAction::Screenshot:
      // The picture is the screen buffer itself, shown yet or not.
      if (!repeat) TakeScreenshot();
      break;
  }
}

void SdlBackend::Window::ToggleFullScreen() {
  full_screen = !full_screen;
  SDL_SetWindowFullscreen(window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  needs_redraw = true;
}

SdlBackend::SdlBackend() = default;

SdlBackend::~SdlBackend() {
  Close();
}

bool SdlBackend::Open() {
  if (window_) return true;
  // The window's own framebuffer is much faster than one emulated through a
  // 3D renderer; the user's environment may still say otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The stop signals are ours (see OnStopSignal).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A driver the user chose is tried whatever it is; otherwise only those
  // that could show a window, so that without a display the program's own
  // line is all it prints.
  if (!IsSet("SDL_VIDEODRIVER")) {
    const std::string drivers = VisibleDrivers();
    if (drivers.empty()) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  window_ = std::make_unique<Window>();
  if (!window_->Create()) {
    Close();
    return false;
  }
  window_->Show();
  window_->Pump();
  return true;
}

void SdlBackend::Close() {
  if (!window_) return;
  window_->Destroy();
  window_.reset();
  SDL_Quit();
}

void SdlBackend::Present() {
  if (window_ && (window_->needs_redraw || window_->ScreenChanged())) window_->Show();
}

void SdlBackend::Poll(bool drew_since_last_poll) {
  if (!window_) return;
  Window& w = *window_;
  if (!drew_since_last_poll) {
    // Nothing but polling: the program waits for a key, so let the processor
    // rest for a moment.
    w.ShowIfDue();
    w.NapAndPump(Clock::time_point::max());
    return;
  }
  if (!w.ClockLookDue()) return;
  if (w.last_clock_look - w.last_pump >= PumpInterval) w.Pump();
  w.ShowIfDue();
}

void SdlBackend::WaitForKey() {
  if (!window_) BreakProgram();  // no window: nothing could ever type a key
  Window& w = *window_;
  w.Pump();
  w.ShowIfDue();
  while (KeysWaiting() == 0)
    w.NapAndPump(Clock::time_point::max());
}

void SdlBackend::Delay(std::uint16_t ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  if (!window_) {
    std::this_thread::sleep_until(deadline);
    return;
  }
  Window& w = *window_;
  // A change not yet shown goes out now if a frame is due, else during the
  // wait once one is, else with a later look at the events.
  w.ShowIfDue();
  while (Clock::now() < deadline)
    w.NapAndPump(deadline);
}

void SdlBackend::Serve() {
  if (!window_) return;
  Window& w = *window_;
  if (Clock::now() - w.last_pump < PumpInterval) return;
  w.Pump();
  w.ShowIfDue();
}

void SdlBackend::ActOnPendingStop() {
  if (window_) window_->Pump();
}

TimeOfDay SdlBackend::Now() {
  return HostTimeOfDay();
}

std::uint64_t SdlBackend::Milliseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
          .count());
}

}  // namespace quorvin
