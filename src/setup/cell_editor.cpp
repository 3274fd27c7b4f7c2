#include "setup/cell_editor.h"

#include <cstdint>

#include "display/cells.h"
#include "display/screen_text.h"
#include "platform/keyboard.h"
#include "platform/timing.h"
#include "setup/world_storage.h"
#include "world/world.h"

namespace quorvin {

namespace {

// The help line that stands in the status line's row while the editor runs.
constexpr const char* EditorHelp =
    "Crsr:move; Space:edit cell; R:randomize; C:clear; Esc:exit; S:update file.";

// An extended key as the editor sees it: folded into one byte, its scan code
// + 128, so the arrows arrive as 200, 208, 203 and 205.
constexpr std::uint8_t Folded(std::uint8_t scan_code) {
  return static_cast<std::uint8_t>(scan_code + 128);
}
constexpr std::uint8_t FoldedUp = Folded(ScanUp);
constexpr std::uint8_t FoldedDown = Folded(ScanDown);
constexpr std::uint8_t FoldedLeft = Folded(ScanLeft);
constexpr std::uint8_t FoldedRight = Folded(ScanRight);
// What a pass sees when no key was waiting.
constexpr std::uint8_t NoKey = 255;
// The cursor is drawn like a live cell of this age: colour 10, light green.
constexpr std::uint16_t CursorAge = 5;
// The cursor turns from lit to dark and back this often, about three changes
// a second whatever the speed of the passes, so that a person sees it blink.
// Between changes a pass draws nothing, and the backend may let the processor
// rest until the next change.
constexpr std::uint64_t CursorBlinkMs = 300;

// One byte per key press: 0 and a scan code become (scan code + 128) mod 256.
std::uint8_t NextEditorKey() {
  if (!KeyPressed()) return NoKey;
  const std::uint8_t key = ReadKey();
  if (key != KeyExtended) return key;
  return Folded(ReadKey());
}

}  // namespace

void EditWorld() {
  const DrawStyle saved_style = CurrentStyle;
  CurrentStyle = DrawStyle::Block;

  ClearScreen();
  RedrawAll();
  WriteAt(0, AreaHeight, EditorHelp);

  std::uint16_t x = 1;
  std::uint16_t y = 1;
  bool cursor_lit = true;
  bool cursor_due = true;  // the cursor cell is drawn in this pass
  std::uint64_t blink_start_ms = ElapsedMilliseconds();

  for (;;) {
    const std::uint8_t key = NextEditorKey();
    switch (UpCase(key)) {
      case FoldedUp:
        if (y > 1) {
          DrawCell(x, y);
          --y;
        }
        break;
      case FoldedDown:
        if (y < WorldHeight) {
          DrawCell(x, y);
          ++y;
        }
        break;
      case FoldedLeft:
        if (x > 1) {
          DrawCell(x, y);
          --x;
        }
        break;
      case FoldedRight:
        if (x < WorldWidth) {
          DrawCell(x, y);
          ++x;
        }
        break;
      case KeySpace:
        if (CellAlive(x, y)) {
          KillCell(x, y);
        } else {
          SetCell(x, y);
        }
        DrawCell(x, y);
        break;
      case 'R':
        RandomizeWorld();
        RedrawAll();
        break;
      case 'C':
        ClearWorld();
        RedrawAll();
        break;
      case 'S':
        // The file gets the style the world is shown in, not the editor's blocks.
        CurrentStyle = saved_style;
        SaveWorld();
        CurrentStyle = DrawStyle::Block;
        break;
      default:
        break;
    }

    // Any key shows the cursor lit at once and starts its blink again, so it
    // is seen where it went and over whatever the key drew.
    const std::uint64_t now_ms = ElapsedMilliseconds();
    if (key != NoKey) {
      cursor_lit = true;
      cursor_due = true;
      blink_start_ms = now_ms;
    } else if (now_ms - blink_start_ms >= CursorBlinkMs) {
      cursor_lit = !cursor_lit;
      cursor_due = true;
      blink_start_ms = now_ms;
    }
    if (cursor_due) {
      if (cursor_lit) {
        DrawLiveCell(x, y, CursorAge);
      } else {
        EraseCell(x, y);
      }
      cursor_due = false;
    }
    // Until the next change of the blink, only a key can give a pass work.
    NothingDueBefore(blink_start_ms + CursorBlinkMs);

    if (key == KeyEsc) break;
  }

  ClearShown();
  RecountNeighbours();
  Generation = 0;
  CurrentStyle = saved_style;
}

}  // namespace quorvin
