#include "files/save_turns.h"

#include <signal.h>
#include <sys/file.h>

#include <cerrno>
#include <string>

#include "files/file_error.h"
#include "files/host_files.h"
#include "platform/keyboard.h"

namespace quorvin {
namespace {

// True when a stop signal is waiting, held back: whoever holds it back wants
// to stop as soon as nothing is half written, which is now.
bool StopSignalHeldBack() {
  sigset_t waiting;
  if (sigpending(&waiting) != 0) return false;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigismember(&waiting, signal) == 1) return true;
  }
  return false;
}

}  // namespace

bool TakeTurn(int fd, bool alone, TurnWait& wait, std::string_view operation,
              std::string_view name) {
  const int kind = (alone ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    const int error = Files().Lock(fd, kind);
    if (error == 0) return true;
    if (error != EWOULDBLOCK) return true;  // no locks on this file system: no turns either
    if (!LookAgain(wait, operation, name)) return false;
  }
}

bool LookAgain(TurnWait& wait, std::string_view operation, std::string_view name) {
  if (wait.waited_ms >= TurnWaitLimitMs) {
    SetFileError(LockViolation, operation, name,
                 "another program has been saving it for " +
                     std::to_string(TurnWaitLimitMs / 1000) +
                     " seconds; try again when it is done");
    return false;
  }
  if (StopSignalHeldBack()) {
    SetFileError(LockViolation, operation, name, "stopped while another program was saving it");
    return false;
  }
  ServeInput();
  Files().Nap(TurnNapMs);
  wait.waited_ms += TurnNapMs;
  return true;
}

}  // namespace quorvin
