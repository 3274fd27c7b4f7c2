// The example worlds that ship with the program: each is in the program's own
// format, and each loads and runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/cells.h"
#include "driver_helpers.h"
#include "world/world.h"

namespace quorvin {
namespace {

std::vector<std::filesystem::path> ExampleWorlds() {
  std::vector<std::filesystem::path> worlds;
  for (const auto& entry : std::filesystem::directory_iterator(QUORVIN_WORLDS_DIR)) {
    if (entry.path().extension() == ".wld") worlds.push_back(entry.path());
  }
  std::sort(worlds.begin(), worlds.end());
  return worlds;
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines of a text whose every line ends in CR LF; fails on anything else.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line has no CR LF";
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone CR or LF";
  }
  return lines;
}

TEST(ExampleWorlds, ThereAreSome) {
  EXPECT_GE(ExampleWorlds().size(), 4u);
}

// Every world is written exactly as the program writes worlds.
TEST(ExampleWorlds, AreInTheProgramsFormat) {
  for (const auto& path : ExampleWorlds()) {
    SCOPED_TRACE(path.filename().string());
    const std::vector<std::string> lines = CrLfLines(Contents(path));
    ASSERT_GE(lines.size(), 6u);
    const int w = std::stoi(lines[0]);
    const int h = std::stoi(lines[1]);
    EXPECT_EQ(lines[0], std::to_string(w) + "\t: World size X");
    EXPECT_EQ(lines[1], std::to_string(h) + "\t: World size Y");
    EXPECT_EQ(lines[2], std::to_string(std::stoi(lines[2])) + "\t: Generation");
    EXPECT_EQ(lines[3], std::to_string(std::stoi(lines[3])) + "\t: Step delay");
    const std::string style = lines[4].substr(0, lines[4].find('\t'));
    EXPECT_TRUE(style == "Block" || style == "Cross" || style == "Status") << style;
    EXPECT_EQ(lines[4], style + "\t: Drawing mode");
    EXPECT_EQ(lines[5], "The world itself:");
    ASSERT_EQ(lines.size(), 6u + static_cast<std::size_t>(h));
    for (int y = 1; y <= h; ++y) {
      const std::string& row = lines[5 + static_cast<std::size_t>(y)];
      EXPECT_EQ(row.size(), static_cast<std::size_t>(w)) << "row " << y;
      EXPECT_EQ(row.find_first_not_of(" *"), std::string::npos) << "row " << y;
    }
    EXPECT_LT(w * h, 65528);
  }
}

// Each world runs in the program: the status line names it, its cells are on
// the screen, and "n" at the exit prompt leaves the file as it was.
TEST(ExampleWorlds, EachRunsInTheProgram) {
  for (const auto& path : ExampleWorlds()) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const std::string contents = Contents(path);
    ProgramRunner runner;
    runner.WriteFile(name, contents);
    int w = 0;
    int h = 0;
    std::istringstream(contents) >> w;
    std::istringstream(contents.substr(contents.find('\n') + 1)) >> h;
    const int cell_px = std::min(639 / w, 471 / h);
    runner.Key(' ').Idle(20).Check([&] {
      const std::string status = StatusRow();
      EXPECT_EQ(status.substr(0, 14), "Generation: 20");
      EXPECT_EQ(status.substr(status.size() - name.size() - 8), "File: '" + name + "'");
      EXPECT_EQ(CellW, cell_px);
      EXPECT_EQ(CellH, cell_px);
      EXPECT_GT(cell_px, 1);
      bool any_alive = false;
      for (std::uint16_t i = 0; i < GridSize; ++i)
        any_alive = any_alive || Cells[i] != 0;
      EXPECT_TRUE(any_alive);
      if (CurrentStyle != DrawStyle::Status) {
        EXPECT_FALSE(WorldAreaBlank());
      }
    });
    runner.Key(KeyEsc).Keys("n\r");
    const RunResult result = runner.Run({name});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(runner.ReadFile(name), contents);
  }
}

}  // namespace
}  // namespace quorvin
