#include "display/line_editor.h"

#include <cstdint>

#include "display/line_editor_detail.h"
#include "display/screen_text.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/text.h"

namespace quorvin {

namespace {

// Bytes typed into the text: the blank up to 128 inclusive.
constexpr std::uint8_t FirstTyped = 32;
constexpr std::uint8_t LastTyped = 128;

// A full text and the cursor.
//
// A text holds at most 255 characters, and the cursor position is one byte,
// so a full text has no position after its last character. The editor
// therefore keeps the cursor on 1..255 at all times: Right stops on the last
// character of a full text, End goes there, and typing the 255th character
// leaves the cursor on the character just typed. A character typed into a
// full text is refused (the text and the screen stay as they are) rather than
// inserted with the last character cut off: no character already in the text
// is ever dropped, a refused one visibly never appears, and the mark never
// leaves the 255 character cells of the field. Del and Backspace work as
// anywhere else, and once the text is shorter the cursor may again go past its
// end.
constexpr std::size_t LastPosition = MaxTextLength;

// The largest position the cursor may take in a text of `length` characters.
std::uint8_t EndPosition(std::size_t length) {
  return static_cast<std::uint8_t>(length < LastPosition ? length + 1 : LastPosition);
}

}  // namespace

void XorCursorLine(int x, int y) {
  SetWriteMode(XORPut);
  Line(x, y, x + CharW, y);
  SetWriteMode(CopyPut);
}

void ToggleCursor(const LineField& field) {
  XorCursorLine(field.x0 + field.position * CharW - CharW, field.y0 + CharH);
}

bool EditLine(std::string_view default_text, std::string& text) {
  text = CutText(default_text);
  LineField field{GetX(), GetY(), 1};
  WriteAt(field.x0, field.y0, text);

  // Every move and every redraw happens with the mark hidden: a redraw's
  // black box would wipe a visible mark, and the next toggle would then
  // leave a stray one.
  const auto redraw = [&field](std::string_view shown) {
    WriteAt(field.x0, field.y0, CutText(shown));
  };
  const auto move_to = [&field](std::uint8_t position) {
    ToggleCursor(field);
    field.position = position;
    ToggleCursor(field);
  };

  ToggleCursor(field);
  bool escaped = false;
  for (bool done = false; !done;) {
    const std::uint8_t key = ReadKey();
    if (key == KeyExtended) {
      // The scan code is always taken, so it is never read as a character.
      switch (ReadKey()) {
        case ScanRight:
          if (field.position < EndPosition(text.size()))
            move_to(static_cast<std::uint8_t>(field.position + 1));
          break;
        case ScanLeft:
          if (field.position > 1) move_to(static_cast<std::uint8_t>(field.position - 1));
          break;
        case ScanDelete:
          if (field.position <= text.size()) text.erase(field.position - 1, 1);
          ToggleCursor(field);
          redraw(text + " ");
          ToggleCursor(field);
          break;
        case ScanHome:
          move_to(1);
          break;
        case ScanEnd:
          move_to(EndPosition(text.size()));
          break;
        default:
          break;
      }
    } else if (key == KeyEnter) {
      done = true;
    } else if (key == KeyBackspace) {
      if (field.position > 1) {
        text.erase(field.position - 2, 1);
        ToggleCursor(field);
        --field.position;
        redraw(text + "  ");
        ToggleCursor(field);
      }
    } else if (key == KeyEsc) {
      done = true;
      escaped = true;
    } else if (key >= FirstTyped && key <= LastTyped) {
      if (text.size() < MaxTextLength) {
        text.insert(field.position - 1, 1, static_cast<char>(key));
        ToggleCursor(field);
        redraw(text);
        if (field.position < LastPosition) ++field.position;
        ToggleCursor(field);
      }
    }
    // Every other byte means nothing here.
  }
  ToggleCursor(field);
  return escaped;
}

}  // namespace quorvin
