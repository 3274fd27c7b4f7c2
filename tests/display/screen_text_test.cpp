// Screen text: the metrics, text rows, texts over a black box and the status line.
#include "display/screen_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/status_line.h"
#include "display_fixture.h"
#include "platform/exit.h"
#include "platform/graphics.h"
#include "platform/program_state.h"
#include "support/screen_reader.h"

namespace quorvin {
namespace {

using ScreenTextTest = DisplayTest;

// The status row read back, 80 columns, trailing blanks removed.
std::string StatusRow() {
  return Trimmed(ReadTextAt(0, AreaHeight, ScreenTextColumns));
}

// AreaHeight is 471 because the status line's box is one row taller than its 8-pixel text: rows
// 471 to 479 make nine.
TEST_F(ScreenTextTest, MetricsAreMeasuredFromTheScreenAndFont) {
  EXPECT_EQ(CharW, 8);
  EXPECT_EQ(CharH, 8);
  EXPECT_EQ(MaxX, 639);
  EXPECT_EQ(AreaHeight, 471);
}

TEST_F(ScreenTextTest, GraphicsThatDoNotStartEndTheProgramAtTheFirstMeasurement) {
  // SetUp has already started graphics, so the program state is reset first; otherwise the
  // measurements from that start would still be there when the second InitScreen fails.
  ResetProgramState();
  backend.SetGraphicsFails(true);
  try {
    InitScreen();
    FAIL() << "InitScreen returned without graphics";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 1);
    EXPECT_EQ(exit.console_line, "BGI Error: Graphics not initialized (use InitGraph)");
  }
  // Still zero, so the exit came before a text height was stored.
  EXPECT_EQ(CharH, 0);
}

TEST_F(ScreenTextTest, ClearScreenBlanksAndHomesButKeepsTheFill) {
  PaintScreen(White);
  // Set after PaintScreen, which changes the fill itself; ClearScreen must hand back this red one.
  SetFillStyle(SolidFill, Red);
  MoveTo(30, 40);
  ClearScreen();
  for (const std::uint8_t pixel : ScreenPixels())
    ASSERT_EQ(pixel, Black);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  // A one-pixel bar is drawn in the current fill, which makes the fill visible as a pixel colour.
  Bar(5, 5, 5, 5);
  EXPECT_EQ(GetPixel(5, 5), Red);
}

TEST_F(ScreenTextTest, WriteLineFillsRowsDownwards) {
  ClearScreen();
  WriteLine("first");
  // An empty text still uses up a row, so the next one lands on row 2.
  WriteLine("");
  // WriteLine starts at the current x, here 24, which reads back as three blanks; afterwards x is
  // 0 again.
  MoveTo(3 * CharW, GetY());
  WriteLine("indented");
  EXPECT_EQ(ReadRow(0), "first");
  EXPECT_EQ(ReadRow(1), "");
  EXPECT_EQ(ReadRow(2), "   indented");
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 3 * CharH);
}

TEST_F(ScreenTextTest, WriteAtBoxIsOnePixelWiderAndOneRowTallerThanTheText) {
  PaintScreen(White);
  SetColor(Red);
  WriteAt(100, 50, "ab");

  EXPECT_EQ(ReadTextAt(100, 50, 2), "ab");
  EXPECT_EQ(TextColourAt(100, 50), Red);
  // The box: x 100..116, y 50..58, both ends included.
  for (int y = 50; y <= 58; ++y)
    EXPECT_EQ(GetPixel(116, y), Black) << "right column, y " << y;
  for (int x = 100; x <= 116; ++x)
    EXPECT_EQ(GetPixel(x, 58), Black) << "bottom row, x " << x;
  EXPECT_EQ(GetPixel(117, 50), White);
  EXPECT_EQ(GetPixel(99, 50), White);
  EXPECT_EQ(GetPixel(100, 49), White);
  EXPECT_EQ(GetPixel(100, 59), White);

  // The position ends right after the text, 100 + 2 * 8 = 116, on the same row. That is also the
  // box's extra column, so a text written on from here covers it.
  EXPECT_EQ(GetX(), 116);
  EXPECT_EQ(GetY(), 50);
  EXPECT_EQ(GetColor(), Red);
  Bar(0, 0, 0, 0);
  EXPECT_EQ(GetPixel(0, 0), Black) << "the fill is left solid black";
}

TEST_F(ScreenTextTest, WriteAtOverALongerTextReplacesOnlyWhatItsBoxCovers) {
  ClearScreen();
  WriteAt(0, 0, "abcdef");
  WriteAt(0, 0, "xy");
  EXPECT_EQ(ReadTextAt(0, 0, 2), "xy");
  // The box's extra pixel column is the first column of the old third character.
  for (int y = 0; y <= 8; ++y)
    EXPECT_EQ(GetPixel(16, y), Black) << "y " << y;
  // The box of "xy" covers x 0 to 16 and so damages the 'c' in cell 16 to 23; reading resumes at
  // the 'd', x 24.
  EXPECT_EQ(ReadTextAt(24, 0, 3), "def");
}

// With no characters the box shrinks to its extra column: x 10 alone, y 20 to 28.
TEST_F(ScreenTextTest, WriteAtWithAnEmptyTextBlanksOneColumn) {
  PaintScreen(White);
  WriteAt(10, 20, "");
  for (int y = 20; y <= 28; ++y)
    EXPECT_EQ(GetPixel(10, y), Black) << "y " << y;
  EXPECT_EQ(GetPixel(11, 20), White);
  EXPECT_EQ(GetPixel(9, 20), White);
  EXPECT_EQ(GetPixel(10, 29), White);
  EXPECT_EQ(GetX(), 10);
  EXPECT_EQ(GetY(), 20);
}

struct SecondsCase {
  std::uint16_t step_delay;
  const char* figure;
};

TEST_F(ScreenTextTest, StatusLineReadsBackWithTheSecondsFigure) {
  // The delays run to both ends of the 16-bit range; 65535 would come out negative if it were
  // handled as a signed 16-bit number.
  const std::vector<SecondsCase> cases = {
      {0, "0.000"},    {5, "0.005"},      {250, "0.250"},    {1000, "1.000"},
      {1500, "1.500"}, {32767, "32.767"}, {65535, "65.535"},
  };
  for (const SecondsCase& c : cases) {
    ClearScreen();
    // A colour other than yellow, so that the checks after the loop show ShowStatus choosing
    // yellow itself and leaving it set.
    SetColor(White);
    ShowStatus("life.wld", c.step_delay);
    EXPECT_EQ(StatusRow(), std::string("Generation:             Step delay: ") + c.figure +
                               " sec       File: 'life.wld'")
        << c.step_delay << " ms";
  }
  EXPECT_EQ(TextColourAt(0, AreaHeight), Yellow);
  EXPECT_EQ(GetColor(), Yellow);
}

TEST_F(ScreenTextTest, StatusLineCoversTheBottomRowsOfTheScreen) {
  PaintScreen(White);
  ShowStatus("x", 0);
  EXPECT_EQ(GetPixel(0, 479), Black) << "the box reaches the last row";
  EXPECT_EQ(GetPixel(0, 470), White) << "the world area is untouched";
  EXPECT_EQ(ReadTextAt(0, 471, 11), "Generation:");
}

TEST_F(ScreenTextTest, EmptyFileNameGivesTwoApostrophes) {
  ClearScreen();
  ShowStatus("", 250);
  EXPECT_EQ(StatusRow(), "Generation:             Step delay: 0.250 sec       File: ''");
}

TEST_F(ScreenTextTest, LongFileNameIsCutWithTheLineAt255Characters) {
  // Cycling letters make a cut or a shift at the wrong place show up in the comparison.
  std::string name;
  for (int i = 0; i < 255; ++i)
    name += static_cast<char>('a' + i % 26);
  // The fixed part takes 59 characters with a five-character seconds figure, which leaves 255 - 59
  // = 196 for the name; the closing apostrophe is lost.
  const std::string line = StatusLine(name, 1500);
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line,
            "Generation:             Step delay: 1.500 sec       File: '" + name.substr(0, 196));

  ClearScreen();
  ShowStatus(name, 1500);
  EXPECT_EQ(GetX(), 255 * CharW) << "what was written is 255 characters wide";
  // The screen ends after 80 columns, so only 80 - 59 = 21 characters of the name can be read
  // back.
  EXPECT_EQ(ReadTextAt(59 * CharW, AreaHeight, 21), name.substr(0, 21));
}

TEST_F(ScreenTextTest, StatusLineLeavesTheGenerationSlotBlank) {
  ClearScreen();
  ShowStatus("w", 0);
  ShowGeneration(123456);
  // Drawing the line again wipes the number, so a caller that wants it on the screen has to call
  // ShowGeneration afterwards.
  ShowStatus("w", 0);
  EXPECT_EQ(ReadTextAt(0, AreaHeight, 36), "Generation:             Step delay: ");
}

struct GenerationCase {
  std::int32_t generation;
  const char* columns_0_to_35;
};

TEST_F(ScreenTextTest, GenerationNumberStartsAtColumn12) {
  // The slot is columns 12 to 23. The longest value, -2147483648, takes 11 of them and leaves one
  // blank before "Step delay". It is spelled as a subtraction because 2147483648 does not fit an
  // int before the minus is applied.
  const std::vector<GenerationCase> cases = {
      {0, "Generation: 0           Step delay: "},
      {2147483647, "Generation: 2147483647  Step delay: "},
      {-2147483647 - 1, "Generation: -2147483648 Step delay: "},
  };
  for (const GenerationCase& c : cases) {
    ClearScreen();
    ShowStatus("w", 0);
    SetColor(White);
    ShowGeneration(c.generation);
    EXPECT_EQ(ReadTextAt(0, AreaHeight, 36), c.columns_0_to_35) << c.generation;
    EXPECT_EQ(TextColourAt(12 * CharW, AreaHeight), Yellow);
    EXPECT_EQ(GetColor(), Yellow);
  }
}

// The status line with `generations` shown one after another, each written
// whole over a black box as the status line's text is.
ScreenBuffer GenerationsWrittenWhole(const std::vector<std::int32_t>& generations) {
  ClearScreen();
  ShowStatus("w", 0);
  // The whole sequence is replayed, not just its last number, because a shorter number leaves
  // remains: after 123, the box of 12 covers x 96 to 112 and most of the '3' stays.
  for (const std::int32_t generation : generations) {
    SetColor(Yellow);
    WriteAt(12 * CharW, AreaHeight, std::to_string(generation));
  }
  return ScreenPixels();
}

// A number following the one before repaints only its changed characters;
// the pixels, the position and the colour must be those of writing it whole.
TEST_F(ScreenTextTest, GenerationNumbersLeaveThePixelsOfWritingThemWhole) {
  // The sequences cover a number growing by a digit, wrapping from the largest to the smallest
  // value, repeating, shrinking, and losing its sign.
  const std::vector<std::vector<std::int32_t>> sequences = {
      {8, 9, 10, 11}, {99, 100, 101}, {2147483646, 2147483647, -2147483647 - 1, -2147483647},
      {5, 5},         {123, 12, 1},   {-1, 0, 10},
  };
  for (const std::vector<std::int32_t>& sequence : sequences) {
    // Checking every prefix from a fresh status line names the step that first differs; the third
    // prefix of the first sequence shows 8, 9, 10.
    for (std::size_t shown = 1; shown <= sequence.size(); ++shown) {
      const std::vector<std::int32_t> prefix(sequence.begin(), sequence.begin() + shown);
      const ScreenBuffer whole = GenerationsWrittenWhole(prefix);
      // Read before ClearScreen moves the position home.
      const int whole_x = GetX();
      ClearScreen();
      ShowStatus("w", 0);
      for (const std::int32_t generation : prefix)
        ShowGeneration(generation);
      const std::string label = "after " + std::to_string(prefix.back()) + ", " +
                                std::to_string(shown) + " of the sequence from " +
                                std::to_string(sequence.front());
      EXPECT_TRUE(ScreenPixels() == whole) << label;
      EXPECT_EQ(GetX(), whole_x) << label;
      EXPECT_EQ(GetY(), AreaHeight) << label;
      EXPECT_EQ(GetColor(), Yellow) << label;
    }
  }
}

TEST_F(ScreenTextTest, GenerationNumberIsWrittenWholeAfterOtherDrawing) {
  ClearScreen();
  ShowStatus("w", 0);
  ShowGeneration(120);
  // Something else draws across the number's unchanged first digit.
  SetColor(White);
  // The diagonal crosses the cell of the '1'. From 120 to 121 only the last digit changes, so
  // repainting that alone would leave the line standing.
  Line(12 * CharW, AreaHeight, 12 * CharW + 7, AreaHeight + 7);
  ShowGeneration(121);
  // Captured first, since building the reference clears the screen. The reference can skip 120
  // because both numbers are three characters wide and their boxes coincide.
  const ScreenBuffer shown = ScreenPixels();
  EXPECT_TRUE(shown == GenerationsWrittenWhole({121}));
}

}  // namespace
}  // namespace quorvin
