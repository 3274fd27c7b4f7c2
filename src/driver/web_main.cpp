// Quorvin on a web page: the program on the browser backend, its current
// directory the world library the page keeps in the browser's storage.
#include "driver/program.h"
#include "platform/backend.h"
#include "platform/browser_backend.h"

int main(int argc, char** argv) {
  quorvin::BrowserBackend backend;
  quorvin::SetBackend(&backend);
  const int code = quorvin::RunProgram(argc, argv);
  quorvin::SetBackend(nullptr);
  quorvin::ReportProgramEnd(code);
  return code;
}
