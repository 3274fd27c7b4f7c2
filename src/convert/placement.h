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
// The side in pixels of the largest cells of a world made for a pattern when
// neither a size nor a margin is asked for: such a world fills the screen (a
// 159 x 117 world of 4-pixel cells), so that the pattern has room to grow.
inline constexpr std::uint16_t DefaultCellSide = 4;
// The step delay in milliseconds of a world made from a pattern: twenty
// generations a second, a pace a person can follow.
inline constexpr std::uint16_t DefaultPatternDelay = 50;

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
// its box plus the margin asked for on every side. With no margin asked for
// either, the world that fills the screen with the largest cells of at most
// DefaultCellSide pixels that hold the box and DefaultMargin around it; when
// no such world has fewer than GridCellLimit cells, the box plus the largest
// margin up to DefaultMargin that still gives a world that can be shown. The
// pattern is centred (the spare cells split with the odd one on the right and
// below).
// The generation is the pattern's; delay and style keep their defaults.
// Refuses, naming the size and where it came from, a world that
// WorldSizeProblem refuses and a pattern larger than the world.
WorldImage PlacePattern(const Pattern& pattern, const PlacementRequest& request);

// The whole world as a pattern on the torus of its size.
Pattern PatternOfWorld(const WorldImage& world);

}  // namespace quorvin
