// How saves and loads of one world file take turns: each holds an advisory
// lock on the file itself (flock) while it writes or reads it -- a save
// alone, loads together -- so that saves that run at once (two windows, the
// converter beside the program, names that are links of one file) never mix
// their worlds, and a load never reads a world half written. The lock
// belongs to the file's open descriptor: closing it ends the turn.
#pragma once

#include <string_view>

namespace quorvin {

// A turn not had after this long is given up (code LockViolation): only a
// save that hangs takes longer than that.
inline constexpr unsigned TurnWaitLimitMs = 10000;
// The nap between two looks at a lock another program holds.
inline constexpr unsigned TurnNapMs = 10;

// The time one save or load has waited so far: a save that, once its turn
// came, finds its file replaced by another save waits again on the new file,
// within the same limit.
struct TurnWait {
  unsigned waited_ms = 0;
};

// Takes the turn on the regular file open as `fd`: `alone` for a save, shared
// with other loads for a load. While another program holds a turn that
// excludes ours, looks again every TurnNapMs, serving input between looks (a
// Ctrl-Break or a stop signal then ends the program at once; nothing has been
// written yet). False, with LockViolation pending for `operation` on `name`,
// when `wait` reaches TurnWaitLimitMs, or when a stop signal is held back
// meanwhile (as the converter holds them while it writes). A file system that
// keeps no locks gives the turn at once.
bool TakeTurn(int fd, bool alone, TurnWait& wait, std::string_view operation,
              std::string_view name);
// One more look, after the turn could not be had on the file: naps, serving
// input, and counts the nap in `wait`. False, with the failure pending as
// for TakeTurn, once the wait has reached the limit or a stop signal is held
// back. (A save whose file another save replaced meanwhile looks again too.)
bool LookAgain(TurnWait& wait, std::string_view operation, std::string_view name);

}  // namespace quorvin
