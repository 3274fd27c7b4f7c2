// quorvin-convert: pattern files to world files and back.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "convert/convert_cli.h"

int main(int argc, char** argv) {
  // A pipe whose reader has gone makes the write fail (EPIPE), which the
  // converter reports with exit code 1, instead of ending it unannounced.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  return quorvin::RunConvert(args, std::cin, std::cout, std::cerr);
}
