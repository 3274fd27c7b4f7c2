// quorvin-convert: pattern files to world files and back.
#include <iostream>
#include <string>
#include <vector>

#include "convert/convert_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return quorvin::RunConvert(args, std::cin, std::cout, std::cerr);
}
