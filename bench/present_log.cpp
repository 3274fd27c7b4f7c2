// Logs every frame a program presents to its window, for the measurements in
// a real window: loaded with LD_PRELOAD into the program, it passes each call
// of SDL_UpdateWindowSurface and SDL_UpdateWindowSurfaceRects on and appends a
// line to the file named by QUORVIN_PRESENT_LOG: the wall-clock time of the
// call in seconds since the epoch, how long the call took in microseconds and
// how many window pixels it presented (0 for the whole window). Without that
// variable it only passes the calls on.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// SDL_Rect's layout; SDL's own headers are not needed for four ints.
struct Rect {
  int x, y, w, h;
};
using UpdateFunction = int (*)(void*);
using UpdateRectsFunction = int (*)(void*, const Rect*, int);

// The real functions, looked up at the first call.
UpdateFunction real_update = nullptr;
UpdateRectsFunction real_update_rects = nullptr;
// The log, opened at the first call; nullptr when there is none.
std::FILE* present_log = nullptr;
bool looked_up = false;

void LookUp() {
  looked_up = true;
  real_update = reinterpret_cast<UpdateFunction>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
  real_update_rects =
      reinterpret_cast<UpdateRectsFunction>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
  if (const char* path = std::getenv("QUORVIN_PRESENT_LOG")) present_log = std::fopen(path, "a");
}

// Calls `present` and logs it as a frame of `pixels` pixels.
template <typename Present>
int Logged(long pixels, Present present) {
  if (!looked_up) LookUp();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto start = std::chrono::steady_clock::now();
  const int result = present();
  if (present_log != nullptr) {
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    std::fprintf(present_log, "%.6f %.0f %ld\n", std::chrono::duration<double>(now).count(),
                 took.count(), pixels);
  }
  return result;
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(void* window) {
  return Logged(0, [&] { return real_update != nullptr ? real_update(window) : -1; });
}

extern "C" int SDL_UpdateWindowSurfaceRects(void* window, const Rect* rects, int count) {
  long pixels = 0;
  for (int i = 0; i < count; ++i)
    pixels += static_cast<long>(rects[i].w) * rects[i].h;
  return Logged(pixels, [&] {
    return real_update_rects != nullptr ? real_update_rects(window, rects, count) : -1;
  });
}
