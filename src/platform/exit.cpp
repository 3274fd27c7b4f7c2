/*
 * Ends by throwing, so destructors run on the way to the catcher.
 */
#include "platform/exit.h"

#include <utility>

namespace quorvin {

void EndProgram(int code, std::string console_line, ConsoleStream stream) {
  throw ProgramExit{code, std::move(console_line), stream};
}

}  // namespace quorvin
