// World sizes and placing patterns into worlds.
#include "convert/placement.h"

#include <algorithm>
#include <optional>
#include <string>

#include "world/screen_fit.h"
#include "world/world.h"

namespace quorvin {

namespace {

std::string SizeText(std::uint64_t w, std::uint64_t h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

// The world that fills the screen with the largest cells, of at most
// DefaultCellSide pixels, in which `least` fits; none when every such world
// has too many cells.
std::optional<WorldSize> ScreenWorldHolding(WorldSize least) {
  // Smaller cells give a world at least as wide and high, so the first one that holds `least` has
  // the largest cells, and once a world has too many cells the later ones have too.
  for (std::uint32_t side = DefaultCellSide; side > 0; --side) {
    const WorldSize screen{ScreenMaxX / side, WorldAreaHeight / side};
    if (!WorldSizeProblem(screen.width, screen.height).empty()) return std::nullopt;
    if (screen.width >= least.width && screen.height >= least.height) return screen;
  }
  return std::nullopt;
}

}  // namespace

std::string WorldSizeProblem(std::uint32_t w, std::uint32_t h) {
  // Multiplied in 64 bits, since two 32-bit sides can overflow 32 bits and slip under the limit.
  // An empty result means that the size is usable.
  const std::uint64_t cells = std::uint64_t{w} * h;
  if (w == 0 || h == 0) return "a world needs at least one column and one row";
  if (cells >= GridCellLimit) {
    return "a " + SizeText(w, h) + " world has " + std::to_string(cells) +
           " cells; a world must have fewer than " + std::to_string(GridCellLimit);
  }
  if (CellSizeFor(w, h) == 0) {
    return "a " + SizeText(w, h) + " world cannot be shown on the 640 x 480 screen: it may be at " +
           "most " + std::to_string(ScreenMaxX) + " cells wide and " +
           std::to_string(WorldAreaHeight) + " high";
  }
  return {};
}

WorldImage PlacePattern(const Pattern& pattern, const PlacementRequest& request) {
  WorldSize size;
  std::string origin;
  if (request.size) {
    size = *request.size;
    origin = "the size asked for";
  } else if (pattern.torus) {
    size = {pattern.torus->width, pattern.torus->height};
    origin = "the pattern's torus size";
  } else {
    // The lower bound of 1 gives an empty pattern with no margin a 1 x 1 world. A box 10 wide with
    // a margin of 2 becomes 14 wide.
    const auto with_margin = [&](std::uint32_t margin) {
      return WorldSize{std::max<std::uint32_t>(1, pattern.width + 2 * margin),
                       std::max<std::uint32_t>(1, pattern.height + 2 * margin)};
    };
    std::uint32_t margin = request.margin.value_or(DefaultMargin);
    // Only the default margin gives way, one cell at a time, until the world is allowed. A margin
    // that was asked for is kept, and the check below refuses it if it does not fit. At 0 the box
    // itself may still be refused.
    if (!request.margin) {
      while (margin > 0 &&
             !WorldSizeProblem(with_margin(margin).width, with_margin(margin).height).empty()) {
        --margin;
      }
    }
    size = with_margin(margin);
    origin = "the pattern's " + SizeText(pattern.width, pattern.height) + " box with a margin of " +
             std::to_string(margin);
    if (!request.margin) {
      // `origin` goes on describing the margin box, which is harmless: a screen world has passed
      // WorldSizeProblem and holds the pattern, so neither refusal below can quote it.
      if (const std::optional<WorldSize> screen = ScreenWorldHolding(size)) size = *screen;
    }
  }

  const std::string problem = WorldSizeProblem(size.width, size.height);
  if (!problem.empty()) throw ConvertError(problem + " (" + origin + ")");
  if (pattern.width > size.width || pattern.height > size.height) {
    throw ConvertError("the pattern is " + SizeText(pattern.width, pattern.height) +
                       " cells, larger than the " + SizeText(size.width, size.height) + " world (" +
                       origin + ")");
  }

  WorldImage world;
  world.width = static_cast<std::uint16_t>(size.width);
  world.height = static_cast<std::uint16_t>(size.height);
  world.live.assign(std::size_t{world.width} * world.height, 0);
  world.generation = pattern.generation;
  // The subtraction is unsigned and would wrap for a pattern larger than the world, which was
  // refused above. An odd spare cell goes to the right or the bottom: 7 columns in 10 leave 1 on
  // the left and 2 on the right.
  const std::int64_t offset_x = (size.width - pattern.width) / 2;
  const std::int64_t offset_y = (size.height - pattern.height) / 2;
  for (const CellPos& cell : pattern.cells) {
    // Taking off the box's corner makes negative coordinates usable: with left -5 and an offset of
    // 1, a cell at x -3 lands in column 3, counted from 0.
    const std::int64_t x = cell.x - pattern.left + offset_x;
    const std::int64_t y = cell.y - pattern.top + offset_y;
    world.live[static_cast<std::size_t>(y * world.width + x)] = 1;
  }
  return world;
}

Pattern PatternOfWorld(const WorldImage& world) {
  Pattern pattern;
  for (std::uint16_t y = 1; y <= world.height; ++y) {
    for (std::uint16_t x = 1; x <= world.width; ++x) {
      // Alive counts from 1 and patterns from 0. The scan goes row by row and left to right, so
      // the cells are already in the order Pattern asks for, without repeats.
      if (world.Alive(x, y)) pattern.cells.push_back({x - 1, y - 1});
    }
  }
  pattern.width = world.width;
  pattern.height = world.height;
  // With the torus set and the box covering the whole world, PlacePattern without a requested size
  // gives back a world of the same size with every cell in its place.
  pattern.torus = TorusSize{world.width, world.height};
  pattern.generation = world.generation;
  return pattern;
}

}  // namespace quorvin
