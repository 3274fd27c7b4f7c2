// The RLE files of an installed golly's pattern folder: every Life pattern that
// fits a world converts and loads. Read at test time; none is kept here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "convert/pattern_read.h"
#include "convert/placement.h"
#include "convert/world_io.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

// QUORVIN_GOLLY_PATTERNS, else where the Debian package puts the patterns.
fs::path GollyPatterns() {
  if (const char* dir = std::getenv("QUORVIN_GOLLY_PATTERNS")) return dir;
  return "/usr/share/golly/Patterns";
}

TEST(GollyPatterns, LifePatternsThatFitConvertAndLoad) {
  const fs::path folder = GollyPatterns();
  if (!fs::is_directory(folder)) {
    GTEST_SKIP() << "golly's pattern folder " << folder << " is not here (golly not installed)";
  }
  int converted = 0;
  int refused = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".rle") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Pattern pattern;
    WorldImage world;
    try {
      pattern = ReadRle(bytes);
      world = PlacePattern(pattern, {});
    } catch (const ConvertError&) {
      ++refused;  // another rule, multi-state, or too large: refused, not broken
      continue;
    }
    SCOPED_TRACE(entry.path().string());
    const WorldImage loaded = ParseWorldFile(FormatWorldFile(world));
    std::size_t population = 0;
    for (std::uint8_t cell : loaded.live)
      population += cell;
    EXPECT_EQ(population, pattern.cells.size());
    EXPECT_EQ(loaded.live, world.live);
    ++converted;
  }
  EXPECT_GT(converted, 0) << "no Life pattern in " << folder << " fits a world";
  RecordProperty("converted", converted);
  RecordProperty("refused", refused);
}

}  // namespace
}  // namespace quorvin
