// Logs every frame a program presents to its window, for the measurements in
// a real window: loaded with LD_PRELOAD into the program, it passes each call
// of SDL_RenderPresent on and appends a line to the file named by
// QUORVIN_PRESENT_LOG: the wall-clock time of the call in seconds since the
// epoch and how long the call took in microseconds. Without that variable it
// only passes the calls on.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using PresentFunction = void (*)(void*);

// The real SDL_RenderPresent, looked up at the first call.
PresentFunction real_present = nullptr;
// The log, opened at the first call; nullptr when there is none.
std::FILE* present_log = nullptr;
bool looked_up = false;

void LookUp() {
  looked_up = true;
  real_present = reinterpret_cast<PresentFunction>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  if (const char* path = std::getenv("QUORVIN_PRESENT_LOG")) present_log = std::fopen(path, "a");
}

}  // namespace

extern "C" void SDL_RenderPresent(void* renderer) {
  if (!looked_up) LookUp();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto start = std::chrono::steady_clock::now();
  if (real_present != nullptr) real_present(renderer);
  if (present_log != nullptr) {
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    std::fprintf(present_log, "%.6f %.0f\n", std::chrono::duration<double>(now).count(),
                 took.count());
  }
}
