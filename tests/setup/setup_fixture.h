// The fixture of the set-up tests: the screen started on the scripted backend,
// every subsystem's state fresh, and a fresh working directory for the files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/cells.h"
#include "display/screen_text.h"
#include "files/file_error.h"
#include "files/world_file.h"
#include "support/scripted_platform.h"
#include "world/world.h"

namespace quorvin {

class SetupTest : public ScriptedPlatformTest {
 protected:
  void SetUp() override {
    ScriptedPlatformTest::SetUp();
    InitScreen();
    previous_dir_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvin_setup_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work_dir_ = pattern;
    std::filesystem::current_path(work_dir_);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    std::error_code ignored;
    std::filesystem::remove_all(work_dir_, ignored);
    ScriptedPlatformTest::TearDown();
  }

  // Del, then `text`, then Enter: replaces a one-character default outright,
  // where typing alone would insert before it.
  void Replace(std::string_view text, std::uint8_t end_key = '\r') {
    backend.Extended(ScanDelete).Keys(text).Key(end_key);
  }

  static std::string ReadWholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static void WriteWholeFile(const std::string& name, const std::string& contents) {
    std::ofstream out(name, std::ios::binary);
    out << contents;
  }

  std::filesystem::path previous_dir_;
  std::filesystem::path work_dir_;
};

// The pixel in the middle of cell (x, y).
inline std::uint8_t CellColour(std::uint16_t x, std::uint16_t y) {
  const CellCorners c = CellRect(x, y);
  return GetPixel((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
}

// Live-neighbour counts worked out afresh from Cells, one per offset on the torus.
inline std::vector<std::uint8_t> NeighbourCountsOfCells() {
  std::vector<std::uint8_t> counts(GridSize, 0);
  for (int y = 1; y <= WorldHeight; ++y) {
    for (int x = 1; x <= WorldWidth; ++x) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const int nx = (x - 1 + dx + WorldWidth) % WorldWidth;
          const int ny = (y - 1 + dy + WorldHeight) % WorldHeight;
          if (Cells[ny * WorldWidth + nx] != 0) ++counts[(y - 1) * WorldWidth + (x - 1)];
        }
      }
    }
  }
  return counts;
}

inline std::vector<std::uint8_t> GridContents(const std::uint8_t* grid) {
  return std::vector<std::uint8_t>(grid, grid + GridSize);
}

}  // namespace quorvin
