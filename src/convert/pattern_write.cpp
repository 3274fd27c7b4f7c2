// The pattern writers.
#include "convert/pattern_write.h"

#include <cstdint>
#include <string>

#include "convert/input_bytes.h"

namespace quorvin {

namespace {

// Collects RLE items into lines no longer than RleLineLimit.
class RleLines {
 public:
  // Appends to the caller's string, so whatever belongs before the runs must be in it before the
  // first Flush.
  explicit RleLines(std::string& out) : out_(out) {}

  void Add(std::int64_t run, char tag) {
    std::string item = run > 1 ? std::to_string(run) : std::string();
    item += tag;
    // An item is never split, so a count stays on the line of its tag. With 68 characters waiting,
    // "12o" would make 71 and starts a new line, while "2o" makes exactly 70 and still fits.
    if (line_.size() + item.size() > RleLineLimit) Flush();
    line_ += item;
  }
  void Flush() {
    if (line_.empty()) return;
    out_ += line_;
    out_ += '\n';
    line_.clear();
  }

 private:
  std::string& out_;
  std::string line_;
};

}  // namespace

std::string WriteRle(const Pattern& pattern) {
  std::string out;
  if (!pattern.name.empty()) out += "#N " + PrintableName(pattern.name) + "\n";
  if (pattern.generation != 0) out += "#CXRLE Gen=" + std::to_string(pattern.generation) + "\n";
  out += "x = " + std::to_string(pattern.width) + ", y = " + std::to_string(pattern.height) +
         ", rule = B3/S23";
  if (pattern.torus) {
    out +=
        ":T" + std::to_string(pattern.torus->width) + "," + std::to_string(pattern.torus->height);
  }
  out += "\n";

  RleLines lines(out);
  // Relies on the cells being in row order without repeats. A glider with cells (1,0), (2,1),
  // (0,2), (1,2), (2,2) in a box at (0,0) becomes "bo$2bo$3o!". Dead rows at the bottom show only
  // in the header's y.
  std::int64_t row = pattern.top;  // the row the runs are at
  const auto& cells = pattern.cells;
  for (std::size_t i = 0; i < cells.size();) {
    const std::int32_t y = cells[i].y;
    if (y > row) lines.Add(y - row, '$');
    row = y;
    std::int64_t x = pattern.left;
    while (i < cells.size() && cells[i].y == y) {
      const std::int64_t start = cells[i].x;
      std::size_t end = i + 1;
      while (end < cells.size() && cells[end].y == y && cells[end].x == cells[end - 1].x + 1) {
        ++end;
      }
      if (start > x) lines.Add(start - x, 'b');
      lines.Add(static_cast<std::int64_t>(end - i), 'o');
      x = start + static_cast<std::int64_t>(end - i);
      i = end;
    }
  }
  lines.Add(1, '!');
  // Nothing is written on destruction, so without this the last line and its '!' would be lost.
  lines.Flush();
  return out;
}

std::string WritePlaintext(const Pattern& pattern, const std::string& name) {
  std::string out = "!Name: " + PrintableName(name) + "\n";
  // Each row takes its width plus a line end. The sum is 64-bit and tested before memory is
  // reserved, since a 65535 x 65535 box would need over 4 GB.
  const std::uint64_t size = out.size() + (std::uint64_t{pattern.width} + 1) * pattern.height;
  if (size > MaxInputBytes) {
    throw ConvertError("a plaintext file of the " + std::to_string(pattern.width) + " x " +
                       std::to_string(pattern.height) + " box would be larger than " +
                       MaxInputText + "; write it as RLE (--to rle)");
  }
  out.reserve(static_cast<std::size_t>(size));
  // Moves through the cells once, in step with the rows. This needs them sorted and inside the
  // box: a cell above the top would never match a row and would hold back all those after it.
  std::size_t next = 0;
  const auto& cells = pattern.cells;
  for (std::uint32_t r = 0; r < pattern.height; ++r) {
    const std::int64_t y = std::int64_t{pattern.top} + r;
    std::string row(pattern.width, '.');
    for (; next < cells.size() && cells[next].y == y; ++next) {
      row[static_cast<std::size_t>(cells[next].x - pattern.left)] = 'O';
    }
    out += row;
    out += '\n';
  }
  return out;
}

}  // namespace quorvin
