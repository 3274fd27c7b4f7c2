// Holds a program in the middle of a save, so that a window test can act
// while the save writes: loaded with LD_PRELOAD, it makes the program's first
// fsync (a save's, once the world is written and before it takes the file's
// name) create the file QUORVIN_HOLD_FSYNC names with ".held" added, then wait
// until the file QUORVIN_HOLD_FSYNC names exists, and only then pass the call
// on. It waits 60 s at most, so that a test gone wrong never hangs. Every
// later fsync, and every fsync without that variable, is passed on at once.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using FsyncFunction = int (*)(int);

bool held_once = false;

// Waits until `path` exists or the time is up. A signal that comes meanwhile
// runs its handler and the wait goes on.
void WaitFor(const std::string& path) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (access(path.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real_fsync = reinterpret_cast<FsyncFunction>(dlsym(RTLD_NEXT, "fsync"));
  const char* release = std::getenv("QUORVIN_HOLD_FSYNC");
  if (release != nullptr && !held_once) {
    held_once = true;
    const int saved_errno = errno;
    const std::string held = std::string(release) + ".held";
    const int marker = open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (marker >= 0) close(marker);
    WaitFor(release);
    errno = saved_errno;
  }
  if (real_fsync == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real_fsync(fd);
}
