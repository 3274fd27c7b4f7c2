// The RLE reader: every spelling it accepts and every refusal, as a table.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/pattern.h"
#include "convert/pattern_read.h"
#include "convert_helpers.h"

namespace quorvin {
namespace {

// The picture of bob$2bo$3o!, with 'O' for a live cell and '.' for a dead one. Most rows of the
// table spell this same pattern.
const std::vector<std::string> Glider = {".O.", "..O", "OOO"};

// One row of the table of accepted inputs. The fields are filled by position and the last three
// have defaults, so a plain row stops after the picture, while a row that sets the name must also
// write out the torus and the generation.
struct Accepted {
  const char* name;
  std::string input;
  std::vector<std::string> picture;
  // No value means the unbounded plane; a torus written as T0,0 is expected to read as that too.
  std::optional<TorusSize> torus = std::nullopt;
  std::int32_t generation = 0;
  std::string pattern_name = "";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Accepted. Without it a failing row would be printed as raw bytes.
void PrintTo(const Accepted& c, std::ostream* os) {
  *os << c.name;
}

// Builds a data line of 100 * 2 + 1 = 201 characters, far over the 70 that the writer keeps to:
// the reader must not enforce that limit.
std::string LongLine() {
  std::string rle = "x = 200, y = 1\n";
  for (int i = 0; i < 100; ++i)
    rle += "ob";
  return rle + "!\n";
}

// The cells of LongLine: 100 pairs of a live and a dead cell, 200 in one row, the last of them
// dead.
std::vector<std::string> LongPicture() {
  std::string row;
  for (int i = 0; i < 100; ++i)
    row += "O.";
  return {row};
}

// Adds nothing to the base class; the separate name ties the test below to its own table.
class RleAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(RleAccepted, ReadsThePattern) {
  const Accepted& c = GetParam();
  // A refusal throws ConvertError, which nothing here catches, so a row that is wrongly refused
  // fails.
  const Pattern pattern = ReadRle(c.input);
  EXPECT_EQ(Picture(pattern), c.picture);
  EXPECT_EQ(pattern.torus, c.torus);
  EXPECT_EQ(pattern.generation, c.generation);
  EXPECT_EQ(pattern.name, c.pattern_name);
  // The format is recognised from the text alone, so a spelling counts as accepted only if
  // detection agrees with the reader, even with no header or with comments first.
  EXPECT_EQ(DetectFormat(c.input), PatternFormat::Rle);
}

// In the CountedDollar row, "3$" ends the current row and skips two more, so the second cell is in
// row 3 and rows 1 and 2 stay empty. A header box larger than the cells is kept, with dead cells
// filling the rest. The closing lambda makes the row's name part of the test name, so names must
// be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Spellings, RleAccepted,
    ::testing::Values(
        Accepted{"Header", "x = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n", Glider},
        Accepted{"HeaderWithoutBlanks", "x=3,y=3,rule=B3/S23\nbob$2bo$3o!", Glider},
        Accepted{"LowerCaseRule", "x = 3, y = 3, rule = b3/s23\nbob$2bo$3o!", Glider},
        Accepted{"OldRule", "x = 3, y = 3, rule = 23/3\nbob$2bo$3o!", Glider},
        Accepted{"SurvivalFirst", "x = 3, y = 3, rule = S23/B3\nbob$2bo$3o!", Glider},
        Accepted{"NoSlash", "x = 3, y = 3, rule = B3S23\nbob$2bo$3o!", Glider},
        Accepted{"LifeByName", "x = 3, y = 3, rule = Life\nbob$2bo$3o!", Glider},
        Accepted{"NoRule", "x = 3, y = 3\nbob$2bo$3o!", Glider},
        Accepted{"NoHeader", "bob$2bo$3o!", Glider},
        Accepted{"OldRuleLine", "#r 23/3\nx = 3, y = 3\nbob$2bo$3o!", Glider},
        Accepted{"Torus", "x = 3, y = 3, rule = B3/S23:T80,60\nbob$2bo$3o!", Glider,
                 TorusSize{80, 60}},
        Accepted{"TorusZeroIsThePlane", "x = 3, y = 3, rule = B3/S23:T0,0\nbob$2bo$3o!", Glider},
        Accepted{"CountedDollar", "x = 1, y = 4\no3$o!", {"O", ".", ".", "O"}},
        Accepted{"TrailingDeadCellsOmitted", "x = 4, y = 2\no$4o!", {"O...", "OOOO"}},
        Accepted{"HeaderBoxLargerThanCells", "x = 4, y = 3\n2o!", {"OO..", "....", "...."}},
        Accepted{"EmptyPattern", "x = 0, y = 0, rule = B3/S23\n!", {}},
        Accepted{"AfterBangIgnored", "x = 3, y = 3\nbob$2bo$3o!3C9p junk\nmore junk", Glider},
        Accepted{"NoBangAtTheEnd", "x = 3, y = 3\nbob$2bo$3o", Glider},
        Accepted{"Comments",
                 "#N Glider\n#C a comment\n#c another\n#O someone@example.org\n"
                 "x = 3, y = 3, rule = B3/S23\nbob$2bo$3o!",
                 Glider, std::nullopt, 0, "Glider"},
        Accepted{"CxrleGeneration", "#CXRLE Pos=-1,-1 Gen=42\nx = 3, y = 3\nbob$2bo$3o!", Glider,
                 std::nullopt, 42},
        Accepted{"CrLineEnds", "x = 3, y = 3\rbob$\r2bo$\r3o!\r", Glider},
        Accepted{"CrLfLineEnds", "x = 3, y = 3\r\nbob$\r\n2bo$\r\n3o!\r\n", Glider},
        Accepted{"LineBreakInsideData", "x = 3, y = 3\nbo\nb$2\nbo$3o!", Glider},
        Accepted{"BlanksBetweenItems", "x = 3, y = 3\n b o b $ 2b o $ 3o !", Glider},
        Accepted{"ExtendedTwoState", "x = 3, y = 3\n.A.$2.A$3A!", Glider},
        Accepted{"LineLongerThan70", LongLine(), LongPicture()}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the table of refused inputs. The message is matched as a substring, so a row can give
// just the part that matters, such as the position or the quoted rule.
struct Refused {
  const char* name;
  std::string input;
  std::string message;  // a part of the message
};

// The overload for the second table, needed for the same reason as the one for Accepted.
void PrintTo(const Refused& c, std::ostream* os) {
  *os << c.name;
}

class RleRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(RleRefused, NamesWhatWasFound) {
  const Refused& c = GetParam();
  try {
    ReadRle(c.input);
    // FAIL returns from the test at once, so an accepted input is reported with its text and never
    // reaches the message check.
    FAIL() << "accepted: " << c.input;
  } catch (const ConvertError& error) {
    // On a mismatch the full message is printed, since the row holds only a part of it.
    EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RleRefused,
    ::testing::Values(
        Refused{"OtherRule", "x = 3, y = 3, rule = B36/S23\n3o!",
                "line 1: the rule \"B36/S23\" is not Conway's Life"},
        Refused{"OtherOldRule", "#r 34/34\n3o!", "the rule \"34/34\" is not Conway's Life"},
        Refused{"GenerationsRule", "x = 3, y = 1, rule = 23/3/3\n3o!", "\"23/3/3\""},
        Refused{"BirthOnly", "x = 3, y = 1, rule = B3\n3o!", "\"B3\""},
        Refused{"MultiState", "x = 3, y = 2, rule = B3/S23\n3o$oC!",
                "line 2, column 5: a multi-state cell 'C' (state 3)"},
        Refused{"MultiStatePrefix", "x = 3, y = 1\nopA!",
                "line 2, column 2: a multi-state cell 'p"},
        Refused{"Plane", "x = 3, y = 1, rule = B3/S23:P10,10\n3o!",
                "\":P10,10\" (a plane with edges)"},
        Refused{"Klein", "x = 3, y = 1, rule = B3/S23:K10,10\n3o!", "(a Klein bottle)"},
        Refused{"Sphere", "x = 3, y = 1, rule = B3/S23:S10\n3o!", "(a sphere)"},
        Refused{"CrossSurface", "x = 3, y = 1, rule = B3/S23:C10,10\n3o!", "(a cross-surface)"},
        Refused{"TwistedTorus", "x = 3, y = 1, rule = B3/S23:T10+2,10\n3o!", "twisted or shifted"},
        Refused{"Tube", "x = 3, y = 1, rule = B3/S23:T0,10\n3o!", "infinite in one direction"},
        Refused{"TorusNotASize", "x = 3, y = 1, rule = B3/S23:Tten\n3o!", "\":Tten\" is not of"},
        Refused{"HeaderWithoutNumber", "x = , y = 3\n3o!", "line 1, column 5: expected a number"},
        Refused{"HeaderWithoutComma", "x = 3 y = 3\n3o!", "line 1, column 7: unexpected 'y'"},
        Refused{"HeaderTooLarge", "x = 70000, y = 3\n3o!", "line 1, column 5: \"x\" is larger"},
        Refused{"StrayCharacter", "x = 3, y = 1\n2o?!", "line 2, column 3: unexpected '?'"},
        Refused{"StrayControlByte", "x = 3, y = 1\n2o\x01!",
                "line 2, column 3: unexpected byte 0x01"},
        Refused{"ZeroRun", "x = 3, y = 1\n0o!", "line 2, column 2: a run count of 0"},
        Refused{"CountBeforeBang", "x = 3, y = 1\n3o2!", "line 2, column 4: a run count with no"},
        Refused{"CountAtTheEnd", "x = 3, y = 1\n3o2\n", "line 2, column 4: the data ends after"},
        Refused{"HugeRun", "x = 3, y = 1\n70000o!", "line 2, column 5: a run count larger"},
        Refused{"TooWide", "x = 3, y = 1\n60000b60000o!", "grows beyond 65535"},
        Refused{"BadGeneration", "#CXRLE Gen=abc\n3o!", "line 1, column 12: \"Gen=\" must be"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvin
