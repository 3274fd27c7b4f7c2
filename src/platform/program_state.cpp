#include "platform/program_state.h"

#include <vector>

namespace quorvin {
namespace {

// Made on first use, so that registrations from other files' static
// constants find it whatever order those are made in.
std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

StateReset::StateReset(void (*reset)()) {
  Resets().push_back(reset);
}

void ResetProgramState() {
  for (void (*reset)() : Resets())
    reset();
}

}  // namespace quorvin
