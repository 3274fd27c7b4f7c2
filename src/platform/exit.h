// Ending the program from anywhere: one exit object, caught by main and by tests.
#pragma once

#include <string>

namespace quorvin {

// Which console stream a closing report goes to.
enum class ConsoleStream { Out, Err };

// Thrown to end the program. main catches it, closes the window, writes
// `console_line` (when not empty) to its stream and returns `code`.
struct ProgramExit {
  int code = 0;
  std::string console_line;
  ConsoleStream stream = ConsoleStream::Out;
};

// Ends the program with `code`; `console_line` is written after the window closed.
[[noreturn]] void EndProgram(int code, std::string console_line = {},
                             ConsoleStream stream = ConsoleStream::Out);

}  // namespace quorvin
