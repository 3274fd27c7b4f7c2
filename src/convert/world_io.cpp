// The converter borrows the program's world store, screen metrics and world
// file for the length of one call and puts them back to their start-of-program
// values afterwards.
#include "convert/world_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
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
#include "platform/scripted_backend.h"
#include "world/world.h"

namespace quorvin {

namespace {

// A file of our own in the temporary directory, removed at the end of its scope.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/quorvin-convert-XXXXXX";
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) {
      throw ConvertError("cannot make a temporary file in " + path_ + ": " + std::strerror(errno));
    }
    ::close(fd);
  }
  ~TempFile() { ::unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void ResetBorrowedState() {
  ResetWorldFileState();
  ResetFileErrorState();
  ResetWorldState();
  ResetCellDrawingState();
  ResetScreenTextState();
  ResetGraphicsState();
  ResetKeyboardState();
}

// The program's state on a scripted screen for one call: graphics started and
// measured, one key waiting for a page that asks for a key before the end.
class BorrowedProgram {
 public:
  BorrowedProgram() : previous_(CurrentBackend()) {
    ResetBorrowedState();
    backend_.Key(' ');
    SetBackend(&backend_);
    InitScreen();
  }
  ~BorrowedProgram() {
    if (GraphicsStarted()) CloseGraph();
    ResetBorrowedState();
    SetBackend(previous_);
  }
  BorrowedProgram(const BorrowedProgram&) = delete;
  BorrowedProgram& operator=(const BorrowedProgram&) = delete;

 private:
  ScriptedBackend backend_;
  Backend* previous_;
};

}  // namespace

std::string FormatWorldFile(const WorldImage& world) {
  TempFile file;
  {
    BorrowedProgram program;
    if (!AllocWorld(world.width, world.height)) {
      throw ConvertError(WorldSizeProblem(world.width, world.height));
    }
    for (std::uint16_t y = 1; y <= world.height; ++y) {
      for (std::uint16_t x = 1; x <= world.width; ++x) {
        if (world.Alive(x, y)) SetCell(x, y);
      }
    }
    Generation = world.generation;
    StepDelay = world.step_delay;
    CurrentStyle = world.style;
    WorldFileName = file.Path();
    try {
      SaveWorld();
    } catch (const ProgramExit& exit) {
      throw ConvertError("cannot write the world: " + exit.console_line);
    }
  }
  std::ifstream in(file.Path(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw ConvertError("cannot read back the world written to " + file.Path());
  return std::move(bytes).str();
}

WorldImage ParseWorldFile(std::string_view bytes) {
  TempFile file;
  {
    std::ofstream out(file.Path(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw ConvertError("cannot write to the temporary file " + file.Path());
  }
  BorrowedProgram program;
  WorldFileName = file.Path();
  try {
    LoadWorld();
  } catch (const ProgramExit& exit) {
    switch (exit.code) {
      case 1:
        throw ConvertError(
            "the world file's size is refused: a world needs at least one column and one row "
            "and fewer than 65528 cells");
      case 2:
        throw ConvertError("the world file's world cannot be shown on the 640 x 480 screen");
      case MalformedNumber:
        throw ConvertError("a malformed number in the world file's header");
      default:
        throw ConvertError("cannot read the world file: " + exit.console_line);
    }
  }
  WorldImage world;
  world.width = WorldWidth;
  world.height = WorldHeight;
  world.live.assign(GridSize, 0);
  for (std::uint16_t y = 1; y <= world.height; ++y) {
    for (std::uint16_t x = 1; x <= world.width; ++x) {
      world.live[CellIndex(x, y)] = CellAlive(x, y) ? 1 : 0;
    }
  }
  world.generation = Generation;
  world.step_delay = StepDelay;
  world.style = CurrentStyle;
  return world;
}

}  // namespace quorvin
