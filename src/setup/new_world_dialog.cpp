#include "setup/new_world_dialog.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "display/cells.h"
#include "display/line_editor.h"
#include "display/screen_text.h"
#include "files/file_error.h"
#include "files/file_names.h"
#include "files/world_file.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "setup/cell_editor.h"
#include "world/world.h"

namespace quorvin {

namespace {

// The digit's value in `base` (10 or 16), or nothing when it is not one.
std::optional<std::uint32_t> DigitValue(char ch, std::uint32_t base) {
  if (ch >= '0' && ch <= '9') return static_cast<std::uint32_t>(ch - '0');
  if (base == 16 && ch >= 'A' && ch <= 'F') return static_cast<std::uint32_t>(ch - 'A' + 10);
  if (base == 16 && ch >= 'a' && ch <= 'f') return static_cast<std::uint32_t>(ch - 'a' + 10);
  return std::nullopt;
}

// The answer as a signed 32-bit value; 0 for anything that is not a number.
std::int32_t AnswerValue(std::string_view answer) {
  std::size_t at = 0;
  while (at < answer.size() && answer[at] == ' ')
    ++at;

  bool negative = false;
  if (at < answer.size() && (answer[at] == '+' || answer[at] == '-')) {
    negative = answer[at] == '-';
    ++at;
  }

  std::uint32_t base = 10;
  if (at < answer.size() && answer[at] == '$') {
    base = 16;
    ++at;
  }

  // Decimal values must lie in the signed 32-bit range (one further below zero
  // than above it); hexadecimal ones may use all 32 bits.
  const std::uint64_t limit =
      base == 16 ? 0xFFFF'FFFFull : (negative ? 0x8000'0000ull : 0x7FFF'FFFFull);
  if (at == answer.size()) return 0;  // no digits
  std::uint64_t magnitude = 0;
  for (; at < answer.size(); ++at) {
    const std::optional<std::uint32_t> digit = DigitValue(answer[at], base);
    if (!digit) return 0;  // anything after the digits, a blank included
    magnitude = magnitude * base + *digit;
    if (magnitude > limit) return 0;
  }

  // Two's complement throughout: a hexadecimal pattern is taken as signed
  // before the minus sign negates it.
  const std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
  return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
}

// Writes a question at the current position, where its answer field follows.
void AskHere(std::string_view question) {
  WriteAt(GetX(), GetY(), question);
}

// Ends the current row; a blank row only when the position is at a row's start.
void NewRow() {
  WriteLine("");
}

// The first character of an answer, upper-cased; 0 for an empty answer.
std::uint8_t FirstLetter(const std::string& answer) {
  return answer.empty() ? 0 : UpCase(static_cast<std::uint8_t>(answer.front()));
}

// Asks for both dimensions until a world of that size fits on the screen and
// in memory; the world is then allocated.
void AskWorldSize() {
  std::string answer;
  for (;;) {
    WriteLine("Enter the desired world's dimensions;");
    AskHere("X: ");
    EditLine("1", answer);
    WorldWidth = AnswerNumber(answer);
    AskHere(";   Y: ");
    EditLine("1", answer);
    WorldHeight = AnswerNumber(answer);

    if (WorldWidth == 0 || WorldHeight == 0) {
      NewRow();
      WriteLine("A world needs at least one cell in each direction. Try again.");
    } else if (FitCells(WorldWidth, WorldHeight)) {
      NewRow();
      WriteLine("World size too big to display! Try again.");
    } else if (!AllocWorld(WorldWidth, WorldHeight)) {
      NewRow();
      WriteLine("Too big a world defined to fit in memory. Try again.");
    } else {
      return;
    }
  }
}

void AskStepDelay() {
  std::string answer;
  WriteLine("Give the step delay (amount of milliseconds to wait between cycles; 0-65535)");
  AskHere("> ");
  EditLine("0", answer);
  StepDelay = AnswerNumber(answer);
}

void AskDrawStyle() {
  std::string answer;
  NewRow();
  WriteLine("Give the initial drawing style;");
  WriteLine("S : Status only;");
  WriteLine("B : solid Blocks;");
  WriteLine("C : Crosses.");
  AskHere("> ");
  EditLine("B", answer);
  CurrentStyle = StyleForLetter(FirstLetter(answer));
}

// For an existing file: asks on one row until the answer starts with Y or N.
bool OverwriteAgreed() {
  std::string answer;
  NewRow();
  AskHere("File already exists. Overwrite (Y/N)? > ");
  for (;;) {
    EditLine("N", answer);
    const std::uint8_t letter = FirstLetter(answer);
    if (letter == 'Y') return true;
    if (letter == 'N') return false;
  }
}

// Asks for the file's name until one is usable. For a new name the probe
// leaves an empty file behind; an existing file is left as it is.
void AskFileName() {
  for (;;) {
    NewRow();
    AskHere("How should the file be called? > ");
    EditLine("", WorldFileName);
    if (FileExists(WorldFileName) && !OverwriteAgreed()) continue;
    if (ProbeCreate(WorldFileName)) return;
    NewRow();
    WriteLine(CutText("Filename '" + WorldFileName + "' couldn't be used. Try again."));
  }
}

}  // namespace

std::uint16_t AnswerNumber(std::string_view answer) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(AnswerValue(answer)) & 0xFFFFu);
}

void NewWorldDialog() {
  // The size questions come in whatever colour start-up left (yellow).
  ClearScreen();
  AskWorldSize();

  Generation = 0;
  SetColor(Yellow);
  ClearScreen();
  AskStepDelay();
  AskDrawStyle();
  AskFileName();

  // The world reaches the disk only when it is saved: the file the probe made
  // goes, and an existing file keeps its contents until the save replaces them.
  EraseFile(WorldFileName);
  CheckFileError();

  ClearWorld();
  EditWorld();
}

}  // namespace quorvin
