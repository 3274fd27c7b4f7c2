// Quorvin on a web page: the program on the browser backend, its current
// directory the world library the page keeps in the browser's storage.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/program.h"
#include "files/file_names.h"
#include "platform/backend.h"
#include "platform/browser_backend.h"

int main(int argc, char** argv) {
  // Only the library outlasts the page, so it is the only place for worlds.
  quorvin::SetWorldFolder(".");
  // A world named in the address outside it is not opened (as a name with no
  // file is not), and the console says why.
  const std::string world =
      quorvin::CommandLineArgument(std::vector<std::string>(argv + 1, argv + argc));
  if (!world.empty() && !quorvin::InWorldFolder(world)) {
    std::fprintf(stderr,
                 "quorvin: '%s' is not opened: this page opens and saves worlds in its library "
                 "only, where the example worlds are under their own names\n",
                 world.c_str());
  }
  quorvin::BrowserBackend backend;
  quorvin::SetBackend(&backend);
  const int code = quorvin::RunProgram(argc, argv);
  quorvin::SetBackend(nullptr);
  quorvin::ReportProgramEnd(code);
  return code;
}
