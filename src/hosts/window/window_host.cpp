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
#include "platform/pacing.h"
#include "platform/palette.h"
#include "platform/screen_pixels.h"
#include "screenshot.h"
#include "window_picture.h"

namespace quorvin {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The longest rest (UnwokenRestUs). SDL's own waiting for events is not used:
// it wakes itself through a second connection to the X server, and a wake-up
// still on its way when the window is destroyed ends the process with an X
// error. So a rest sleeps, and then the pacing policy looks at the events.
constexpr auto LongestNap = std::chrono::microseconds(UnwokenRestUs);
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

// SDL's scan codes of the keys not counted in runs.
struct ScancodeKey {
  SDL_Scancode code;
  Key key;
};
constexpr ScancodeKey ScancodeKeys[] = {
    {SDL_SCANCODE_0, Key::Digit0},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_EQUALS, Key::Equals},
    {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    {SDL_SCANCODE_NONUSBACKSLASH, Key::Backslash},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::Apostrophe},
    {SDL_SCANCODE_GRAVE, Key::Grave},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_RETURN2, Key::Enter},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_KP_0, Key::Keypad0},
    {SDL_SCANCODE_KP_PERIOD, Key::KeypadPeriod},
    {SDL_SCANCODE_KP_ENTER, Key::KeypadEnter},
    {SDL_SCANCODE_KP_PLUS, Key::KeypadPlus},
    {SDL_SCANCODE_KP_MINUS, Key::KeypadMinus},
    {SDL_SCANCODE_KP_MULTIPLY, Key::KeypadMultiply},
    {SDL_SCANCODE_KP_DIVIDE, Key::KeypadDivide},
    {SDL_SCANCODE_PAUSE, Key::Pause},
    {SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen},
};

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
  for (const ScancodeKey& named : ScancodeKeys) {
    if (named.code == code) return named.key;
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
struct WindowHost::Window {
  SDL_Window* window = nullptr;
  bool full_screen = false;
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
  // Writes `area` of the screen into the window surface; returns the window
  // pixels it covers.
  SDL_Rect WritePixels(SDL_Surface& surface, const ScreenPlacement& placement,
                       const ScreenArea& area);
  void Handle(const SDL_Event& event, HostEvents& events);
};

bool WindowHost::Window::Create() {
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

void WindowHost::Window::Destroy() {
  if (signals_caught) {
    for (std::size_t i = 0; i < StopSignals.size(); ++i)
      sigaction(StopSignals[i], &old_handlers[i], nullptr);
    signals_caught = false;
  }
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
}

SDL_Rect WindowHost::Window::WritePixels(SDL_Surface& surface, const ScreenPlacement& placement,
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

void WindowHost::Window::Handle(const SDL_Event& event, HostEvents& events) {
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
          events.PictureLost();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      modifiers = ModifiersFromSdl(event.key.keysym.mod);
      key_repeating = event.key.repeat != 0;
      events.TakeKey({KeyEventKind::KeyDown, KeyFromSdl(event.key.keysym), modifiers, {}},
                     key_repeating);
      break;
    case SDL_KEYUP:
      modifiers = ModifiersFromSdl(event.key.keysym.mod);
      break;
    case SDL_TEXTINPUT:
      events.TakeKey({KeyEventKind::TextInput, Key::Other, modifiers, event.text.text},
                     key_repeating);
      break;
    default:
      break;
  }
}

WindowHost::WindowHost() = default;

WindowHost::~WindowHost() {
  if (window_) Close();
}

bool WindowHost::Open() {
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
  return true;
}

void WindowHost::Close() {
  if (!window_) return;
  window_->Destroy();
  window_.reset();
  SDL_Quit();
}

bool WindowHost::Show(const ScreenArea& area, bool whole) {
  Window& w = *window_;
  // A resized window gets a new surface, so it is asked for on every frame.
  SDL_Surface* surface = SDL_GetWindowSurface(w.window);
  if (surface == nullptr) return false;
  const ScreenPlacement placement = PlaceScreen(surface->w, surface->h);
  const ScreenArea visible = VisibleScreenArea(placement, surface->w, surface->h);
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    w.WritePixels(*surface, placement, visible);
    w.last_present = Clock::now();
    SDL_UpdateWindowSurface(w.window);
    return true;
  }
  // Otherwise only what was drawn since the last frame is written and
  // presented: the window surface keeps its pixels between frames.
  const ScreenArea shown = Intersection(area, visible);
  if (shown.Empty()) return true;
  const SDL_Rect rect = w.WritePixels(*surface, placement, shown);
  // Frames are paced by when they reach the window, not by when they were drawn.
  w.last_present = Clock::now();
  SDL_UpdateWindowSurfaceRects(w.window, &rect, 1);
  return true;
}

bool WindowHost::FrameDue() {
  return Clock::now() - window_->last_present >= window_->frame_interval;
}

void WindowHost::TakeEvents(HostEvents& events) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0)
    window_->Handle(event, events);
  if (stop_requested != 0) BreakProgram();
}

void WindowHost::RestUntil(std::uint64_t until_us) {
  const Clock::time_point now = Clock::now();
  const Clock::time_point until{std::chrono::microseconds(until_us)};
  if (until <= now) return;
  std::this_thread::sleep_until(std::min(until, now + LongestNap));
}

std::uint64_t WindowHost::ClockUs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
          .count());
}

void WindowHost::ToggleFullScreen() {
  Window& w = *window_;
  w.full_screen = !w.full_screen;
  SDL_SetWindowFullscreen(w.window, w.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void WindowHost::SaveScreenshot() {
  TakeScreenshot();
}

}  // namespace quorvin
