// Life patterns as the converter sees them: a set of live cells inside a
// bounding box, with the optional torus size and the generation they carry.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin {

// A pattern that cannot be read, or a conversion that is refused. The message
// names what was found (and, for malformed input, where).
struct ConvertError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The largest side a pattern may have while it is read; no world is wider.
inline constexpr std::uint32_t MaxPatternSide = 65535;

struct CellPos {
  std::int32_t x = 0;  // column, growing to the right
  std::int32_t y = 0;  // row, growing downwards
  friend bool operator==(const CellPos&, const CellPos&) = default;
};

// The size of the torus a pattern lives on (RLE's ":Tw,h").
struct TorusSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const TorusSize&, const TorusSize&) = default;
};

struct Pattern {
  // Live cells, row by row and left to right within a row, each once.
  std::vector<CellPos> cells;
  // The bounding box; it holds every live cell and may be larger (an RLE
  // header can declare dead rows and columns at the edges).
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Set when the pattern is meant for a torus of that size.
  std::optional<TorusSize> torus;
  std::int32_t generation = 0;
  // The pattern's name (RLE "#N", plaintext "!Name:"), empty when it has none.
  std::string name;
};

// Puts the cells in order, drops repeats and grows the box to hold them all.
// Refuses a pattern whose box would be larger than MaxPatternSide.
void NormalizePattern(Pattern& pattern);

// Reads an RLE rule text: true Conway's Life in one of its spellings (B3/S23,
// b3/s23, B3S23, S23/B3, 23/3, Life, empty), with an optional torus suffix
// ":Tw,h" whose size it returns (":T0,0" is the unbounded plane). Any other
// rule or bounded grid is refused, naming it.
std::optional<TorusSize> ParseRule(std::string_view rule);

// Helpers shared by the readers and the command line.

// The text with its ASCII letters in lower case.
std::string Lowered(std::string_view text);

// A whole number written in decimal digits alone (no sign, no blanks), at
// most `limit`; nullopt for anything else.
std::optional<std::uint32_t> ParseWholeNumber(std::string_view digits, std::uint32_t limit);

// The name with each control character (bytes below 0x20, and 0x7F) made a
// blank, so that a name taken from a file name or a pattern stays on its one
// line in a pattern file or a message.
std::string PrintableName(std::string_view name);

}  // namespace quorvin
