// The quorvin-convert command: options, input, conversion and output.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quorvin {

// Exit codes of quorvin-convert.
inline constexpr int ConvertOk = 0;
inline constexpr int ConvertRefused = 1;  // unreadable, malformed or refused input; output failed
inline constexpr int ConvertUsage = 2;    // bad command line

// The help page that --help prints.
std::string ConvertHelpText();

// Runs quorvin-convert with `args` (the program name left out). Reads
// standard input from `in` when the input is "-", writes the converted file to
// `out` when there is no -o or it is "-", and messages to `err`. Returns the
// exit code; a failed write to `out` is ConvertRefused, with a message.
int RunConvert(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err);

}  // namespace quorvin
