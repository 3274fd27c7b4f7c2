#include "display/screen_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>

#include "display/status_line.h"
#include "platform/graphics.h"
#include "platform/program_state.h"
#include "platform/text.h"

namespace quorvin {

std::uint16_t CharH = 0;
std::uint16_t CharW = 0;
std::uint16_t MaxX = 0;
std::uint16_t AreaHeight = 0;

namespace {

// The status line's yellow.
constexpr int StatusColour = Yellow;
// The column at which the generation number starts.
constexpr int GenerationColumn = 12;

// The generation number as last drawn, and the screen version right after.
// While nothing else has drawn since, the next number is written only from
// its first changed character on: that leaves the same pixels as writing it
// whole, and in the Status style the number is most of what a cycle draws.
// Held in a buffer of its own rather than a string: the page's build then
// makes no unwinding path through this function, which every cycle calls.
struct ShownGeneration {
  std::array<char, 11> digits{};  // -2147483648 at the longest
  std::size_t length = 0;
  std::uint64_t version_after = 0;
  bool valid = false;

  std::string_view Text() const { return {digits.data(), length}; }
};
ShownGeneration shown_generation;

}  // namespace

void InitScreen() {
  int driver = Detect;
  int mode = 0;
  InitGraph(driver, mode, ".");
  // Whether graphics started is not looked at here: when it did not, the
  // first measurement below ends the program.
  CharH = static_cast<std::uint16_t>(TextHeight("lg"));
  CharW = static_cast<std::uint16_t>(TextWidth("w"));
  MaxX = static_cast<std::uint16_t>(GetMaxX());
  AreaHeight = static_cast<std::uint16_t>(GetMaxY() - CharH);
}

void ClearScreen() {
  ClearViewPort();
}

void WriteLine(std::string_view text) {
  OutText(text);
  MoveTo(0, GetY() + CharH);
}

void WriteAt(int x, int y, std::string_view text) {
  const int colour = GetColor();
  SetFillStyle(SolidFill, Black);
  // Both corners are included: the box reaches one pixel right of the text
  // and over the row just below it, where the line editor draws its mark.
  Bar(x, y, x + TextWidth(text), y + CharH);
  SetColor(colour);
  MoveTo(x, y);
  OutText(text);
}

std::string SecondsFigure(std::uint16_t step_delay) {
  const unsigned millis = step_delay % 1000u;
  std::string figure = std::to_string(step_delay / 1000u);
  figure += '.';
  figure += static_cast<char>('0' + millis / 100);
  figure += static_cast<char>('0' + millis / 10 % 10);
  figure += static_cast<char>('0' + millis % 10);
  return figure;
}

std::string StatusLine(std::string_view file_name, std::uint16_t step_delay) {
  std::string line = "Generation:             Step delay: ";
  line += SecondsFigure(step_delay);
  line += " sec       File: '";
  line += file_name;
  line += '\'';
  // With a long name the closing apostrophe, and then the end of the name, is cut off.
  return CutText(line);
}

void ShowStatus(std::string_view file_name, std::uint16_t step_delay) {
  SetColor(StatusColour);
  WriteAt(0, AreaHeight, StatusLine(file_name, step_delay));
}

void ShowGeneration(std::int32_t generation) {
  SetColor(StatusColour);
  ShownGeneration next;
  next.length = static_cast<std::size_t>(
      std::to_chars(next.digits.data(), next.digits.data() + next.digits.size(), generation).ptr -
      next.digits.data());
  const std::string_view text = next.Text();
  std::size_t unchanged = 0;
  if (shown_generation.valid && shown_generation.version_after == ScreenVersion()) {
    const std::string_view shown = shown_generation.Text();
    unchanged = static_cast<std::size_t>(
        std::mismatch(text.begin(), text.end(), shown.begin(), shown.end()).first - text.begin());
  }
  // The box is only as wide as the new number: the slot to its right is
  // blank in the status line, and the longest number (-2147483648) ends
  // in column 22, short of "Step delay:". Written from a later character,
  // the box still ends where the whole number's would.
  WriteAt(static_cast<int>(GenerationColumn + unchanged) * CharW, AreaHeight,
          std::string_view(text.data() + unchanged, text.size() - unchanged));
  next.version_after = ScreenVersion();
  next.valid = true;
  shown_generation = next;
}

void ResetScreenTextState() {
  CharH = 0;
  CharW = 0;
  MaxX = 0;
  AreaHeight = 0;
  shown_generation = ShownGeneration{};
}

namespace {
const StateReset reset_screen_text_state_registered(ResetScreenTextState);
}  // namespace

}  // namespace quorvin
