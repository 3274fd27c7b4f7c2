#include "driver/run_loop.h"

#include "display/cells.h"
#include "display/screen_text.h"
#include "driver/help_page.h"
#include "files/world_file.h"
#include "platform/keyboard.h"
#include "platform/timing.h"
#include "setup/cell_editor.h"
#include "world/generation.h"
#include "world/world.h"

namespace quorvin {

std::uint8_t LastKey = 0;

namespace {

// "+" doubles the delay only below this; the largest delay it reaches is 32768.
constexpr std::uint16_t DoublingLimit = 32767;

void ShowCurrentStatus() {
  ShowStatus(WorldFileName, StepDelay);
}

DrawStyle NextStyle(DrawStyle style) {
  switch (style) {
    case DrawStyle::Block:
      return DrawStyle::Cross;
    case DrawStyle::Cross:
      return DrawStyle::Status;
    case DrawStyle::Status:
      return DrawStyle::Block;
  }
  return DrawStyle::Block;
}

// One key byte's command. An extended key's 0 selects nothing; its scan code
// arrives in the next cycle and is handled like a typed byte.
void RunCommand(std::uint8_t key) {
  switch (UpCase(key)) {
    case ' ':
      ClearScreen();
      ShowCurrentStatus();
      CurrentStyle = NextStyle(CurrentStyle);
      ClearShown();
      break;
    case 'E':
      EditWorld();
      ClearScreen();
      ClearShown();
      ShowCurrentStatus();
      break;
    case '+':
    case '=':
      if (StepDelay < DoublingLimit) {
        StepDelay = StepDelay == 0 ? 1 : static_cast<std::uint16_t>(StepDelay * 2);
        ShowCurrentStatus();
      }
      break;
    case '-':
      StepDelay = static_cast<std::uint16_t>(StepDelay / 2);
      ShowCurrentStatus();
      break;
    case 'H':
      ShowHelp();
      ClearScreen();
      ClearShown();
      ShowCurrentStatus();
      break;
    default:
      break;
  }
}

}  // namespace

void RunLoop() {
  ClearScreen();
  ShowCurrentStatus();
  RecountNeighbours();
  LastKey = 0;
  do {
    Delay(StepDelay);
    UpdateDisplay();
    NextGeneration();
    if (KeyPressed()) {
      LastKey = ReadKey();
      RunCommand(LastKey);
    }
  } while (LastKey != KeyEsc);
}

void ResetRunLoopState() {
  LastKey = 0;
}

}  // namespace quorvin
