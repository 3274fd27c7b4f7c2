// The generation step: Conway's rule B3/S23 on the torus, with cell ages and
// neighbour counts kept up to date around the cells that are born or die.
#pragma once

namespace quorvin {

// Advances the world by one generation. Counts must match Cells on entry
// (RecountNeighbours after any change made outside the step); it matches on return.
void NextGeneration();

}  // namespace quorvin
