// Quorvin on a web page: the program on the page host, its current directory
// the world library the page keeps in the browser's storage.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/program.h"
#include "files/file_names.h"
#include "page_host.h"
#include "platform/backend.h"
#include "platform/pacing.h"

int main(int argc, char** argv) {
  // Only the library outlasts the page, so it is the only place for worlds.
  quorvin::SetWorldFolder(".");
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string world = quorvin::CommandLineArgument(arguments);
  if (world == "--worlds") {
    // The desktop's own worlds folder would lie outside the library, where
    // nothing could be opened or saved: the page runs on its library instead.
    std::fprintf(stderr,
                 "quorvin: --worlds is the desktop menu's worlds folder; this page keeps its "
                 "worlds in its library\n");
    arguments.clear();
  } else if (!world.empty() && !quorvin::InWorldFolder(world)) {
    // A world named in the address outside the library is not opened (as a
    // name with no file is not), and the console says why.
    std::fprintf(stderr,
                 "quorvin: '%s' is not opened: this page opens and saves worlds in its library "
                 "only, where the example worlds are under their own names\n",
                 world.c_str());
  }
  quorvin::PageHost page;
  quorvin::Pacer pacer(page);
  quorvin::SetBackend(&pacer);
  const int code = quorvin::RunProgram(arguments);
  quorvin::SetBackend(nullptr);
  quorvin::ReportProgramEnd(code);
  return code;
}
