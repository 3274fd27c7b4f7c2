// The writers, and worlds taken to RLE and plaintext and back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "convert/pattern.h"
#include "convert/pattern_read.h"
#include "convert/pattern_write.h"
#include "convert/placement.h"
#include "convert/world_io.h"
#include "convert_helpers.h"

namespace quorvin {
namespace {

// Builds a pattern from a picture; a character other than 'O' is a dead cell. The box is the whole
// picture, dead edges included, and its width comes from the first row, so the rows should be
// equally long.
Pattern FromRows(const std::vector<std::string>& rows) {
  Pattern pattern;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] == 'O') {
        pattern.cells.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
      }
    }
  }
  // The test for no rows comes first because rows[0] does not exist in an empty picture.
  pattern.width = rows.empty() ? 0 : static_cast<std::uint32_t>(rows[0].size());
  pattern.height = static_cast<std::uint32_t>(rows.size());
  NormalizePattern(pattern);
  return pattern;
}

TEST(RleWriter, WritesHeaderAndRuns) {
  // No dead run before the end of a row: ".O." is "bo", not "bob".
  EXPECT_EQ(WriteRle(FromRows({".O.", "..O", "OOO"})), "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
}

TEST(RleWriter, CountsEmptyRowsAndLeavesOutTrailingDeadCells) {
  // The "3$" is the end of the first row plus the two empty ones. The empty last row appears only
  // in the header's y = 5.
  EXPECT_EQ(WriteRle(FromRows({"O...", "....", "....", "OOOO", "...."})),
            "x = 4, y = 5, rule = B3/S23\no3$4o!\n");
  EXPECT_EQ(WriteRle(FromRows({"....", "..O."})), "x = 4, y = 2, rule = B3/S23\n$2bo!\n");
  // With nothing alive the data is a bare '!', and the header alone keeps the size.
  EXPECT_EQ(WriteRle(FromRows({"...", "..."})), "x = 3, y = 2, rule = B3/S23\n!\n");
}

TEST(RleWriter, WritesNameGenerationAndTorus) {
  Pattern pattern = FromRows({"OO"});
  pattern.name = "Pair";
  pattern.generation = -5;
  pattern.torus = TorusSize{80, 60};
  EXPECT_EQ(WriteRle(pattern), "#N Pair\n#CXRLE Gen=-5\nx = 2, y = 1, rule = B3/S23:T80,60\n2o!\n");
}

// Every line at most 70 characters, no dead run before '$' or '!', ending '!'.
void ExpectWellFormedRle(const std::string& rle) {
  std::istringstream lines(rle);
  std::string line;
  std::string body;
  bool header_seen = false;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), RleLineLimit) << line;
    // The append comes before the header test, so the header line itself stays out of the body.
    // Joining the lines without breaks also catches a dead run that a line break separates from
    // its '$'.
    if (header_seen) body += line;
    if (line.starts_with("x = ")) header_seen = true;
  }
  EXPECT_EQ(body.find("b$"), std::string::npos);
  EXPECT_EQ(body.find("b!"), std::string::npos);
  // An ASSERT, since back() on an empty string is undefined.
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body.back(), '!');
  // The first '!' is also the last character, so there is exactly one.
  EXPECT_EQ(body.find('!'), body.size() - 1);
}

TEST(RleWriter, BreaksLongLinesBetweenItems) {
  std::string row;
  // Three steps add "O", "." and "OO..", six cells, so 300 steps make a row of 600. The runs are
  // short and hardly compress, which forces many line breaks.
  for (int i = 0; i < 300; ++i)
    row += i % 3 == 0 ? "O" : i % 3 == 1 ? "." : "OO..";
  const Pattern pattern = FromRows({row, row});
  const std::string rle = WriteRle(pattern);
  ExpectWellFormedRle(rle);
  EXPECT_EQ(Picture(ReadRle(rle)), Picture(pattern));
}

TEST(PlaintextWriter, WritesEveryRowInFull) {
  // Unlike RLE, this format has no size line, so the dead rows and cells must be written out or
  // the box would shrink.
  EXPECT_EQ(WritePlaintext(FromRows({"...", ".O.", "..."}), "Dot"), "!Name: Dot\n...\n.O.\n...\n");
}

// Sizes with one side 1 or 2, odd and even sides, the widest and the highest.
const std::vector<std::pair<std::uint16_t, std::uint16_t>> Sizes = {
    {1, 1}, {1, 471}, {639, 1}, {2, 2}, {3, 7}, {80, 60}, {255, 256}, {639, 102}, {139, 471}};

// The parameter is a world's width and height, in that order.
class RandomWorlds : public ::testing::TestWithParam<std::pair<std::uint16_t, std::uint16_t>> {
 protected:
  WorldImage World(std::uint32_t seed) const {
    return RandomWorld(GetParam().first, GetParam().second, seed);
  }
};

TEST_P(RandomWorlds, SurviveRle) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    const WorldImage world = World(seed);
    const std::string rle = WriteRle(PatternOfWorld(world));
    ExpectWellFormedRle(rle);
    const Pattern read = ReadRle(rle);
    // The torus carries the world's size through the RLE text. It is what lets the empty request
    // below give back a world of the same size, so the test stops here if it is wrong.
    ASSERT_EQ(read.torus, (TorusSize{world.width, world.height}));
    const WorldImage back = PlacePattern(read, {});
    EXPECT_EQ(back.width, world.width);
    EXPECT_EQ(back.height, world.height);
    EXPECT_EQ(back.live, world.live) << "seed " << seed;
    EXPECT_EQ(back.generation, world.generation);
  }
}

TEST_P(RandomWorlds, SurvivePlaintextAtTheirSize) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    const WorldImage world = World(seed);
    const Pattern read = ReadPlaintext(WritePlaintext(PatternOfWorld(world), "random"));
    const WorldImage back =
        PlacePattern(read, {.size = WorldSize{world.width, world.height}, .margin = {}});
    EXPECT_EQ(back.live, world.live) << "seed " << seed;
  }
}

TEST_P(RandomWorlds, SurviveTheWorldFile) {
  // One seed is enough here. This format also has to keep the step delay and the drawing style,
  // which the other two round trips do not compare.
  const WorldImage world = World(7);
  const WorldImage back = ParseWorldFile(FormatWorldFile(world));
  EXPECT_EQ(back.width, world.width);
  EXPECT_EQ(back.height, world.height);
  EXPECT_EQ(back.live, world.live);
  EXPECT_EQ(back.generation, world.generation);
  EXPECT_EQ(back.step_delay, world.step_delay);
  EXPECT_EQ(back.style, world.style);
}

// Names the tests by size, such as RandomWorlds with 639x102; a size listed twice would give a
// duplicate name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(Sizes, RandomWorlds, ::testing::ValuesIn(Sizes), [](const auto& info) {
  return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
});

}  // namespace
}  // namespace quorvin
