// Quorvin: Conway's Game of Life in a 640 x 480 window of 16 colours.
#include <csignal>

#include "driver/program.h"
#include "hosts/window/window_host.h"
#include "platform/backend.h"
#include "platform/pacing.h"

int main(int argc, char** argv) {
  // A console line that nobody reads (standard output a pipe whose reader
  // has gone) is simply lost: the exit code stays the program's own.
  std::signal(SIGPIPE, SIG_IGN);
  quorvin::WindowHost window;
  quorvin::Pacer pacer(window);
  quorvin::SetBackend(&pacer);
  const int code = quorvin::RunProgram(argc, argv);
  quorvin::SetBackend(nullptr);
  return code;
}
