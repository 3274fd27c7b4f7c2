/*
 * Checks the glyphs themselves, then the reader that turns pixels on the screen back into text.
 * The glyph tests need no graphics: they show that bytes 32 to 126 have distinct shapes and that
 * sampled bytes outside that range share one placeholder, which is what lets the reader give one
 * answer per cell. The reader tests draw with DrawAt and compare what is read back. Their fixture
 * sets the backend before InitGraph and closes graphics before taking the backend away.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "hosts/script/scripted_backend.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "support/screen_reader.h"

namespace quorvin {
namespace {

bool IsBlank(const Glyph& glyph) {
  for (const std::uint8_t row : glyph) {
    if (row != 0) return false;
  }
  return true;
}

std::string AllPrintable() {
  std::string text;
  for (int byte = 32; byte <= 126; ++byte)
    text += static_cast<char>(byte);
  return text;
}

// The screen reader tells characters apart only by their pixels, so every
// printable glyph has to be unique, and none may look like the placeholder.
TEST(FontTest, PrintableGlyphsAreDistinctFromEachOtherAndThePlaceholder) {
  const Glyph& placeholder = FontGlyph(0);
  std::set<Glyph> seen;
  for (int byte = 32; byte <= 126; ++byte) {
    const Glyph& glyph = FontGlyph(static_cast<std::uint8_t>(byte));
    SCOPED_TRACE(byte);
    // insert reports false in `second` when an equal glyph is already in the set.
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph shared with an earlier byte";
    EXPECT_NE(glyph, placeholder);
    EXPECT_EQ(IsBlank(glyph), byte == ' ');
  }
}

TEST(FontTest, EveryOtherByteShowsTheSameVisiblePlaceholder) {
  const Glyph& placeholder = FontGlyph(0);
  EXPECT_FALSE(IsBlank(placeholder));
  // 31 and 127 are the neighbours of the printable range on either side, so a range that is off by
  // one shows here.
  for (const int byte : {1, 9, 10, 13, 27, 31, 127, 128, 176, 219, 255}) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(FontGlyph(static_cast<std::uint8_t>(byte)), placeholder);
  }
}

class ScreenReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(&backend_);
    int driver = Detect;
    int mode = 0;
    InitGraph(driver, mode, "");
    ASSERT_TRUE(GraphicsStarted());
  }
  void TearDown() override {
    CloseGraph();
    ResetGraphicsState();
    SetBackend(nullptr);
  }

  static void DrawAt(int x, int y, int colour, const std::string& text) {
    SetColor(colour);
    MoveTo(x, y);
    OutText(text);
  }

  ScriptedBackend backend_;
};

// Off the 8-pixel grid on purpose, so the reader does not rely on cell alignment.
TEST_F(ScreenReaderTest, EveryPrintableCharacterReadsBackAsItself) {
  const std::string text = AllPrintable();
  // All 95 characters would need 760 pixels, more than the screen is wide, so they are split into
  // 60 and 35. The first part ends at x = 482.
  const std::string first = text.substr(0, 60);
  const std::string rest = text.substr(60);
  DrawAt(3, 5, Yellow, first);
  DrawAt(3, 21, LightCyan, rest);
  EXPECT_EQ(ReadTextAt(3, 5, static_cast<int>(first.size())), first);
  EXPECT_EQ(ReadTextAt(3, 21, static_cast<int>(rest.size())), rest);
}

TEST_F(ScreenReaderTest, RowKeepsLeadingBlanksAndDropsTrailingOnes) {
  DrawAt(2 * GlyphWidth, 4 * GlyphHeight, White, "Generation: 12");
  EXPECT_EQ(ReadRow(4), "  Generation: 12");
  EXPECT_EQ(ReadRow(3), "");
  EXPECT_EQ(ReadRow(5), "");
}

TEST_F(ScreenReaderTest, CellsThatAreNoGlyphReadAsQuestionMarks) {
  DrawAt(0, 0, White, std::string("a") + static_cast<char>(200) + "b");
  SetFillStyle(SolidFill, Red);
  Bar(3 * GlyphWidth, 0, 4 * GlyphWidth - 1, GlyphHeight - 1);
  // A glyph shifted by one pixel is no glyph at all.
  DrawAt(4 * GlyphWidth + 1, 0, White, "x");
  // Cell by cell: a, the placeholder for byte 200, b, the solid red block, the shifted x, and an
  // empty cell that reads as a space.
  EXPECT_EQ(ReadTextAt(0, 0, 6), "a?b?? ");
}

TEST_F(ScreenReaderTest, RowReachesTheLastColumnAndCellsOffTheScreenAreBlank) {
  DrawAt(ScreenWidth - GlyphWidth, 0, Green, "Z");
  // 640 / 8 gives 80 columns, so 79 blanks stand before the last one.
  EXPECT_EQ(ReadRow(0), std::string(79, ' ') + "Z");
  EXPECT_EQ(ReadTextAt(ScreenWidth - GlyphWidth, 0, 3), "Z  ");
}

TEST_F(ScreenReaderTest, TextColourIsTheColourOfTheLitPixels) {
  DrawAt(0, 0, LightRed, "A ");
  EXPECT_EQ(TextColourAt(0, 0), LightRed);
  EXPECT_EQ(TextColourAt(GlyphWidth, 0), 0);
}

}  // namespace
}  // namespace quorvin
