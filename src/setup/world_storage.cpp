/*
 * Carries a world between its file and the program's globals: loading settles memory first, then
 * screen fit, and only then sets the delay, style and cells, while saving gathers the globals into
 * one image for the writer.
 */
#include "setup/world_storage.h"

#include <string_view>

#include "display/cells.h"
#include "display/screen_text.h"
#include "files/world_file.h"
#include "platform/exit.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "world/world.h"

namespace quorvin {

namespace {

// A size refusal: the message, one key, graphics ended and the program ended
// with `code`.
[[noreturn]] void EndForSize(std::string_view message, int code) {
  ClearScreen();
  WriteLine(message);
  while (!KeyPressed()) {
  }
  ReadKey();
  CloseGraph();
  EndProgram(code);
}

}  // namespace

void LoadWorld() {
  const WorldRead read = ReadWorldFile(WorldFileName);
  const WorldImage& world = read.world;
  // A refusal by the reader short-circuits the test, so AllocWorld is not called for that world.
  if (read.end == WorldReadEnd::TooBigForMemory || !AllocWorld(world.width, world.height)) {
    EndForSize("Too big a world defined; out of memory. Press any key to end.", 1);
  }
  // FitCells returns true when the cells do not fit.
  if (read.end == WorldReadEnd::TooBigForScreen || FitCells(world.width, world.height)) {
    EndForSize("World size too big to display! Press any key to end.", 2);
  }
  StepDelay = world.step_delay;
  CurrentStyle = world.style;
  for (std::uint16_t y = 1; y <= world.height; ++y) {
    for (std::uint16_t x = 1; x <= world.width; ++x) {
      if (world.Alive(x, y)) SetCell(x, y);
    }
  }
  Generation = world.generation;
}

void SaveWorld() {
  WorldImage world;
  world.width = WorldWidth;
  world.height = WorldHeight;
  world.live.resize(GridSize);
  // Repeated steps leave Cells behind: after 3 of them a blinker there still shows its other
  // phase, which would be saved under the current Generation.
  BringAgesUpToDate();
  // Ages are dropped: a cell of age 5 is stored as 1.
  for (std::uint16_t i = 0; i < GridSize; ++i)
    world.live[i] = Cells[i] != 0 ? 1 : 0;
  world.generation = Generation;
  world.step_delay = StepDelay;
  world.style = CurrentStyle;
  WriteWorldFile(WorldFileName, world);
}

}  // namespace quorvin
