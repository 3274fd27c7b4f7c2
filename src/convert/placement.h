// From patterns to worlds and back: the world's size, its limits, and the
// pattern centred in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/pattern.h"
#include "files/world_format.h"

namespace quorvin {

// Dead cells on each side of a pattern when no world size is asked for: room
// for a few generations of gliders before they wrap round.
inline constexpr std::uint32_t DefaultMargin = 10;

// Why a world of w x h cells cannot be made or shown, or empty when it can:
// it needs at least one row and column, fewer than 65528 cells, and a cell
// size of at least one pixel (CellSizeFor).
std::string WorldSizeProblem(std::uint32_t w, std::uint32_t h);

struct WorldSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the user asked for; unset fields take the defaults.
struct PlacementRequest {
  std::optional<WorldSize> size;        // --size
  std::optional<std::uint32_t> margin;  // --margin
};

// The world for a pattern: the size asked for, else the pattern's torus, else
// its box plus the margin on every side (by default the largest margin up to
// DefaultMargin that still gives a world that can be shown). The pattern is
// centred (the spare cells split with the odd one on the right and below).
// The generation is the pattern's; delay and style keep their defaults.
// Refuses, naming the size and where it came from, a world that
// WorldSizeProblem refuses and a pattern larger than the world.
WorldImage PlacePattern(const Pattern& pattern, const PlacementRequest& request);

// The whole world as a pattern on the torus of its size.
Pattern PatternOfWorld(const WorldImage& world);

}  // namespace quorvin
