// Putting the whole program back to its start-of-program state, in one call.
// Every subsystem that keeps program-wide variables has one operation that
// resets them, and registers it here next to its variables; whoever needs a
// fresh program (its start, a test, a fuzzer) calls ResetProgramState and
// gets every subsystem it links reset, with no list to keep by hand.
#pragma once

namespace quorvin {

// Registers `reset` for ResetProgramState. Made once per subsystem, as a
// namespace-scope constant in the source file that owns the state.
class StateReset {
 public:
  explicit StateReset(void (*reset)());
};

// Runs every registered reset. The resets touch only their own subsystem's
// variables, so their order does not matter.
void ResetProgramState();

}  // namespace quorvin
