// The program's main sequence: start-up and the help page, the choice of a
// world, the run loop, the exit prompt and shutdown.
#pragma once

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin {

// The answer typed at the exit prompt; empty until the prompt is reached.
extern std::string ExitAnswer;

// The world file's name from the program's arguments: the first word of the
// command line they make, where every character of code 32 or below separates
// words and nothing quotes; cut at 255 characters. Empty when there is none.
std::string CommandLineArgument(const std::vector<std::string>& arguments);

// Runs the program with `arguments` (those after the program's name) on the
// current backend, from the start-of-program state of every subsystem
// (ResetProgramState), and returns its exit code. A closing report line goes to
// `out` or `err`, followed by a newline. A first word of exactly "--help"
// prints a short usage to `out`, and one of exactly "--version" prints
// "quorvin VERSION"; both return 0 before the graphics start. One of exactly
// "--worlds" names no world and runs in the user's own worlds folder
// (own_worlds.h).
int RunProgram(const std::vector<std::string>& arguments, std::ostream& out = std::cout,
               std::ostream& err = std::cerr);
// The same with main's argc and argv (argv[0] is the program's name).
int RunProgram(int argc, const char* const* argv, std::ostream& out = std::cout,
               std::ostream& err = std::cerr);

// ExitAnswer back to empty.
void ResetExitPromptState();

}  // namespace quorvin
