#include "files/world_file.h"

#include <cstdint>
#include <string_view>

#include "display/cells.h"
#include "display/screen_text.h"
#include "files/file_error.h"
#include "files/file_names.h"
#include "files/text_file.h"
#include "platform/exit.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "world/world.h"

namespace quorvin {

std::string WorldFileName;

namespace {

constexpr std::uint8_t Tab = 0x09;

std::uint16_t Low16(std::int32_t value) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

// A size failure: the message, one key, the file closed, graphics ended and
// the program ended with `code`.
[[noreturn]] void EndForSize(std::string_view message, int code) {
  ClearScreen();
  WriteLine(message);
  while (!KeyPressed()) {
  }
  ReadKey();
  CloseWorldFile();
  CheckFileError();
  CloseGraph();
  EndProgram(code);
}

void WriteHeaderLine(std::string_view label) {
  WriteByte(Tab);
  WriteText(label);
  WriteLineEnd();
  CheckFileError();
}

std::string_view StyleWord(DrawStyle style) {
  switch (style) {
    case DrawStyle::Cross:
      return "Cross";
    case DrawStyle::Status:
      return "Status";
    case DrawStyle::Block:
      break;
  }
  return "Block";
}

}  // namespace

void LoadWorld() {
  OpenForReading(WorldFileName);
  CheckFileError();
  const std::uint16_t w = Low16(ReadNumber());
  SkipLine();
  CheckFileError();
  const std::uint16_t h = Low16(ReadNumber());
  SkipLine();
  CheckFileError();
  const std::int32_t generation = ReadNumber();
  SkipLine();
  CheckFileError();

  if (!AllocWorld(w, h)) {
    EndForSize("Too big a world defined; out of memory. Press any key to end.", 1);
  }

  StepDelay = Low16(ReadNumber());
  SkipLine();
  CheckFileError();
  const std::uint8_t style_byte = ReadByte();
  SkipLine();
  CheckFileError();

  if (FitCells(w, h)) EndForSize("World size too big to display! Press any key to end.", 2);

  CurrentStyle = StyleForLetter(style_byte);

  SkipLine();  // the title line, never compared
  CheckFileError();

  for (std::uint32_t y = 1; y <= h; ++y) {
    const bool map_ended = AtEnd();
    CheckFileError();
    if (map_ended) break;
    for (std::uint32_t x = 1; x <= w; ++x) {
      const bool line_ended = AtLineEnd();
      CheckFileError();
      if (line_ended) break;
      const bool text_ended = AtEnd();
      CheckFileError();
      if (text_ended) break;
      const std::uint8_t byte = ReadByte();
      CheckFileError();
      if (byte != ' ') SetCell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    }
    SkipLine();
    CheckFileError();
  }

  Generation = generation;
  CloseWorldFile();
  CheckFileError();
}

// The save never destroys the world file: OpenForSaving chooses a
// temporary file that replaces it at the close, or an in-place write with a
// copy of the old contents kept until the new ones are whole. On a failure
// CheckFileError removes the temporary file or names the copy.
void SaveWorld() {
  OpenForSaving(WorldFileName);
  CheckFileError();
  WriteUnsigned(WorldWidth);
  WriteHeaderLine(": World size X");
  WriteUnsigned(WorldHeight);
  WriteHeaderLine(": World size Y");
  WriteSigned(Generation);
  WriteHeaderLine(": Generation");
  WriteUnsigned(StepDelay);
  WriteHeaderLine(": Step delay");
  WriteText(StyleWord(CurrentStyle));
  CheckFileError();
  WriteHeaderLine(": Drawing mode");
  WriteText("The world itself:");
  WriteLineEnd();
  CheckFileError();
  for (std::uint32_t y = 1; y <= WorldHeight; ++y) {
    for (std::uint32_t x = 1; x <= WorldWidth; ++x) {
      WriteByte(CellAlive(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)) ? '*'
                                                                                        : ' ');
      CheckFileError();
    }
    WriteLineEnd();
    CheckFileError();
  }
  CloseWorldFile();
  CheckFileError();
}

void ResetWorldFileState() {
  WorldFileName.clear();
  ResetFileNameState();
  ResetTextFileState();
}

}  // namespace quorvin
