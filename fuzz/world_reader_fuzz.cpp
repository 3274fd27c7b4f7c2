// Feeds any bytes to LoadWorld as a world file. Whatever the bytes, the load
// either gives a sound world or ends the program with one of the documented
// exit codes: no crash, no hang, no read outside a buffer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/cells.h"
#include "display/screen_text.h"
#include "files/file_error.h"
#include "files/text_file.h"
#include "files/world_file.h"
#include "platform/backend.h"
#include "platform/exit.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/scripted_backend.h"
#include "world/world.h"

namespace quorvin {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "world_reader_fuzz: %s\n", what);
  std::abort();
}

void Require(bool condition, const char* what) {
  if (!condition) Fail(what);
}

// The file the bytes are written to, in a directory of its own.
const std::string& FuzzFileName() {
  static const std::string name = [] {
    std::string directory =
        (std::filesystem::temp_directory_path() / "quorvin-fuzz-XXXXXX").string();
    if (mkdtemp(directory.data()) == nullptr) Fail("cannot make a temporary directory");
    static const std::string remove_at_end = directory;
    std::atexit([] { std::filesystem::remove_all(remove_at_end); });
    return directory + "/world.wld";
  }();
  return name;
}

void ResetAll() {
  ResetWorldFileState();
  ResetFileErrorState();
  ResetWorldState();
  ResetCellDrawingState();
  ResetScreenTextState();
  ResetKeyboardState();
  ResetRandomState();
  ResetGraphicsState();
}

bool DocumentedCode(int code) {
  switch (code) {
    case 1:  // too big for memory
    case 2:  // too big for the screen; also file not found
    case PathNotFound:
    case TooManyOpenFiles:
    case AccessDenied:
    case DiskFull:
    case MalformedNumber:
    case OtherFileError:
      return true;
    default:
      return false;
  }
}

void CheckLoadedWorld() {
  Require(WorldWidth > 0 && WorldHeight > 0, "a world without cells was loaded");
  Require(static_cast<std::uint32_t>(WorldWidth) * WorldHeight == GridSize, "GridSize is wrong");
  Require(GridSize < GridCellLimit, "the world is over the cell limit");
  Require(CellW > 0 && CellW == CellH, "the cells do not fit the screen");
  Require(static_cast<std::uint8_t>(CurrentStyle) <= 2, "no such style");
  for (std::uint16_t i = 0; i < GridSize; ++i) {
    Require(Cells[i] <= 1, "a cell read with an age above 1");
    Require(Counts[i] == 0, "neighbour counts touched");
  }
  Require(!WorldFileOpen(), "the world file was left open");
  Require(GraphicsStarted(), "graphics ended after a good load");
}

}  // namespace
}  // namespace quorvin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvin;
  const std::string& name = FuzzFileName();
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) Fail("cannot write the input file");
  if (size > 0 && std::fwrite(data, 1, size, file) != size) Fail("cannot write the input file");
  std::fclose(file);

  ResetAll();
  ScriptedBackend backend;
  backend.Key('x');  // for the page of a size failure
  SetBackend(&backend);
  InitScreen();
  WorldFileName = name;
  try {
    LoadWorld();
    CheckLoadedWorld();
  } catch (const ProgramExit& exit) {
    if (!DocumentedCode(exit.code)) Fail("the load ended with an undocumented code");
    if (exit.code == 1 || exit.code == 2) {
      Require(exit.console_line.empty(), "a size failure wrote a report line");
      Require(!GraphicsStarted(), "a size failure left graphics running");
      Require(backend.ScriptDone(), "a size failure did not take its key");
    } else {
      Require(exit.console_line.rfind("Runtime error ", 0) == 0, "a file error without its report");
    }
  } catch (const ScriptExhausted&) {
    Fail("the load waited for a second key");
  }
  CloseGraph();
  SetBackend(nullptr);
  ResetAll();
  return 0;
}
