// Plaintext, Life 1.05 and Life 1.06, and telling the formats apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/pattern.h"
#include "convert/pattern_read.h"
#include "convert_helpers.h"

namespace quorvin {
namespace {

using Rows = std::vector<std::string>;

// Turns a refusal into a string that a test can compare whole. Only ConvertError is caught, so an
// exception of another type escapes and fails the test. The text for a normal return matches no
// refusal message, so input accepted by mistake shows up as a mismatch.
std::string MessageOf(const auto& read) {
  try {
    read();
  } catch (const ConvertError& error) {
    return error.what();
  }
  return "(accepted)";
}

TEST(PlaintextReader, ReadsNameRowsAndPadsShortRows) {
  // The longest row sets the width: ".O" is padded to three cells to match "OOO". The "\r\n" after
  // the second row checks that a carriage return is not taken for a cell.
  const Pattern pattern = ReadPlaintext("!Name: Glider\n!\n.O\n..O\r\nOOO\n");
  EXPECT_EQ(pattern.name, "Glider");
  EXPECT_EQ(Picture(pattern), (Rows{".O.", "..O", "OOO"}));
}

TEST(PlaintextReader, KeepsEmptyRowsInsideButNotAtTheEnd) {
  // The blank line between the two live rows becomes a dead row, padded to the width of ".O". The
  // two blank lines at the end add nothing, so the box is three rows high.
  EXPECT_EQ(Picture(ReadPlaintext("O\n\n.O\n\n\n")), (Rows{"O.", "..", ".O"}));
  // Dead rows written out in full are rows of the box.
  EXPECT_EQ(Picture(ReadPlaintext("...\n.O.\n...\n")), (Rows{"...", ".O.", "..."}));
}

TEST(PlaintextReader, RefusesOtherCharactersWithTheirPlace) {
  EXPECT_EQ(MessageOf([] { ReadPlaintext("!x\nOO.\n.X.\n"); }),
            "line 3, column 2: unexpected 'X'; a plaintext row holds only '.' and 'O'");
}

TEST(Life106Reader, ReadsCellsAnywhereAndDropsRepeats) {
  // Six positions are listed but "1 1" comes twice, leaving five cells. The smallest x and the
  // smallest y, both -1, become the corner of the box.
  const Pattern pattern = ReadLife106("#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n1 1\n");
  EXPECT_EQ(pattern.left, -1);
  EXPECT_EQ(pattern.top, -1);
  EXPECT_EQ(pattern.cells.size(), 5u);
  EXPECT_EQ(Picture(pattern), (Rows{".O.", "..O", "OOO"}));
}

TEST(Life106Reader, RefusesWhatIsNotTwoNumbers) {
  EXPECT_EQ(MessageOf([] { ReadLife106("#Life 1.06\n1 2\n3 x\n"); }),
            "line 3, column 3: expected two whole numbers, the x and y of a live cell");
  EXPECT_EQ(MessageOf([] { ReadLife106("#Life 1.06\n1 2 3\n"); }),
            "line 2, column 5: unexpected '3' after the y");
}

TEST(Life105Reader, PlacesBlocksAtTheirPositions) {
  // The box spans both blocks: x from -2 to 4 and y from -1 to 4, so 7 by 6. The second block
  // starts at x 3, y 4, which is column 5 of row 5 counted from zero.
  const Pattern pattern =
      ReadLife105("#Life 1.05\n#D two blocks\n#N\n#P -2 -1\n.*\n..*\n***\n#P 3 4\n**\n");
  EXPECT_EQ(pattern.left, -2);
  EXPECT_EQ(pattern.top, -1);
  EXPECT_EQ(Picture(pattern),
            (Rows{".O.....", "..O....", "OOO....", ".......", ".......", ".....OO"}));
}

TEST(Life105Reader, ReadsABarePositionAsTheOrigin) {
  // The second block has no numbers and goes to 0 0, not below the first block. Its two cells and
  // the one at 2 1 make a box of 3 by 2.
  const Pattern pattern = ReadLife105("#Life 1.05\n#P 2 1\n*\n#P\n**\n");
  EXPECT_EQ(pattern.left, 0);
  EXPECT_EQ(pattern.top, 0);
  EXPECT_EQ(Picture(pattern), (Rows{"OO.", "..O"}));
  // One number is not enough, though none at all is accepted. Column 5 is just past the end of "#P
  // 3", where the y is missing.
  EXPECT_EQ(MessageOf([] { ReadLife105("#Life 1.05\n#P 3\n*\n"); }),
            "line 2, column 5: \"#P\" needs two whole numbers, x and y");
}

// A world holds at most 65527 live cells; a cell listed again is no new cell.
TEST(PatternReaders, CountEachCellOnceAgainstTheLimit) {
  std::string same_cell = "#Life 1.06\n";
  std::string distinct_cells = "#Life 1.06\n";
  // One round more than the limit. The remainder and quotient by 256 give a different cell each
  // round, ending at 247 255, while the other text repeats a single cell.
  for (int i = 0; i < 65528; ++i) {
    same_cell += "5 -3\n";
    distinct_cells += std::to_string(i % 256) + " " + std::to_string(i / 256) + "\n";
  }
  EXPECT_EQ(ReadLife106(same_cell).cells.size(), 1u);
  EXPECT_EQ(MessageOf([&] { ReadLife106(distinct_cells); }),
            "line 65529, column 1: more than 65527 live cells; no world can hold that many");

  // Two Life 1.05 blocks of 40000 cells on the same place.
  const std::string rows = [] {
    std::string block;
    for (int y = 0; y < 200; ++y)
      block += std::string(200, '*') + "\n";
    return block;
  }();
  // 80000 cells are listed, which is over the limit, but they cover only 40000 places. Counting
  // before dropping repeats would refuse this pattern.
  const Pattern overlapping = ReadLife105("#Life 1.05\n#P 0 0\n" + rows + "#P 0 0\n" + rows);
  EXPECT_EQ(overlapping.cells.size(), 40000u);
}

TEST(Life105Reader, AcceptsLifeRuleAndRefusesOthers) {
  // Life 1.05 writes the survival counts first and the birth counts after the slash, so "23/3" is
  // B3/S23 and "23/36" adds birth on six.
  EXPECT_EQ(ReadLife105("#Life 1.05\n#R 23/3\n*\n").cells.size(), 1u);
  EXPECT_EQ(MessageOf([] { ReadLife105("#Life 1.05\n#R 23/36\n*\n"); }),
            "line 2: the rule \"23/36\" is not Conway's Life (B3/S23); only Life patterns can be "
            "converted");
}

struct Detection {
  const char* name;
  std::string text;
  PatternFormat format;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Detection. Failure messages then show the case name in place of the struct's bytes.
void PrintTo(const Detection& c, std::ostream* os) {
  *os << c.name;
}

class FormatDetection : public ::testing::TestWithParam<Detection> {};

TEST_P(FormatDetection, TellsTheFormatFromTheContent) {
  EXPECT_EQ(DetectFormat(GetParam().text), GetParam().format);
}

// Several cases differ only after a shared start: "3o$3o!" and "12" both begin with a digit,
// "$3o!" and "  $50 wide" both with a dollar sign. The names become parts of test names, so they
// must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Contents, FormatDetection,
    ::testing::Values(Detection{"RleHeader", "x = 3, y = 3\n3o!", PatternFormat::Rle},
                      Detection{"RleComments", "#N x\n#C y\nx = 1, y = 1\no!", PatternFormat::Rle},
                      Detection{"RleWithoutHeader", "3o$3o!", PatternFormat::Rle},
                      Detection{"RleStartingWithDollar", "$3o!", PatternFormat::Rle},
                      Detection{"Empty", "", PatternFormat::Rle},
                      Detection{"PlaintextComment", "!Name: x\n.O\n", PatternFormat::Plaintext},
                      Detection{"PlaintextRowsOnly", "\n.O.\nOOO\n", PatternFormat::Plaintext},
                      Detection{"StarRows", "*.*\n", PatternFormat::Plaintext},
                      Detection{"Life105", "#Life 1.05\n*\n", PatternFormat::Life105},
                      Detection{"Life106", "#Life 1.06\r\n0 0\r\n", PatternFormat::Life106},
                      Detection{"WorldFile", "3\t: World size X\r\n2\t: World size Y\r\n",
                                PatternFormat::World},
                      Detection{"WorldFileHandMade", "  $50 wide\n", PatternFormat::World},
                      Detection{"WorldFileNumberAlone", "12\n", PatternFormat::World}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkedPattern {
  const char* format;
  std::string text;  // without the mark
  PatternFormat detected;
  // Called directly as well as through ReadPattern, so the reader itself has to skip the mark.
  Pattern (*read)(std::string_view);
};

// Editors on some systems start a UTF-8 text with a byte-order mark; every
// pattern format reads the same with one, and tells its places without it.
TEST(PatternReaders, SkipAByteOrderMarkAtTheStart) {
  // Keep the mark in a string of its own: a hex escape takes in every hex digit after it, so a "3"
  // written straight after "\xBF" would become part of the escape.
  const std::string mark = "\xEF\xBB\xBF";
  const std::vector<MarkedPattern> cases = {
      {"RLE", "x = 3, y = 2, rule = B3/S23\r\nobo$3o!\r\n", PatternFormat::Rle, ReadRle},
      {"RLE without a header", "obo$3o!\n", PatternFormat::Rle, ReadRle},
      {"RLE with a comment first", "#N Arch\nx = 3, y = 2\nobo$3o!\n", PatternFormat::Rle, ReadRle},
      {"plaintext", "!Name: Arch\nO.O\nOOO\n", PatternFormat::Plaintext, ReadPlaintext},
      {"plaintext rows only", "O.O\r\nOOO\r\n", PatternFormat::Plaintext, ReadPlaintext},
      {"Life 1.05", "#Life 1.05\n#P 0 0\n*.*\n***\n", PatternFormat::Life105, ReadLife105},
      {"Life 1.06", "#Life 1.06\n0 0\n2 0\n0 1\n1 1\n2 1\n", PatternFormat::Life106, ReadLife106},
  };
  // The texts all describe the same two rows, so one expected picture serves every format.
  for (const MarkedPattern& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(DetectFormat(mark + c.text), c.detected);
    const Pattern plain = c.read(c.text);
    const Pattern marked = c.read(mark + c.text);
    EXPECT_EQ(Picture(marked), (Rows{"O.O", "OOO"}));
    EXPECT_EQ(Picture(marked), Picture(plain));
    EXPECT_EQ(marked.name, plain.name);
    EXPECT_EQ(Picture(ReadPattern(mark + c.text)), Picture(plain));
  }
  // Only at the very start: anywhere else it is a byte of the pattern.
  EXPECT_EQ(MessageOf([&] { ReadRle("3o!" + mark); }), "(accepted)");
  EXPECT_EQ(MessageOf([&] { ReadRle("o\n" + mark + "o!"); }),
            "line 2, column 1: unexpected byte 0xEF in the RLE data");
  // The first mark is skipped and the second is refused, so skipping happens once and not on each
  // line.
  EXPECT_EQ(MessageOf([&] { ReadPlaintext(mark + "O\nO" + mark + "\n"); }),
            "line 2, column 2: unexpected byte 0xEF; a plaintext row holds only '.' and 'O'");
  // The place of a fault counts from after the mark.
  EXPECT_EQ(MessageOf([&] { ReadRle(mark + "2o?!"); }),
            "line 1, column 3: unexpected '?' in the RLE data");
  // A world file keeps the program's rule: the mark is part of its first number.
  EXPECT_EQ(DetectFormat(mark + "3\t: World size X\r\n"), PatternFormat::World);
}

TEST(FormatDetection, RefusesFormatsItDoesNotRead) {
  EXPECT_EQ(MessageOf([] { DetectFormat("#Life 1.07\n"); }),
            "line 1: \"#Life 1.07\" is a format that cannot be read; RLE, plaintext (.cells), "
            "Life 1.05 and Life 1.06 can");
  EXPECT_NE(MessageOf([] { DetectFormat("\n#MCell 4.20\n"); }).find("line 2: \"#MCell"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvin
