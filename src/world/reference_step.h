// The generation step written plainly, cell by cell, exactly as the rule is
// stated: kept beside the fast step so tests and benchmarks can hold it to
// the same results. The program itself does not link it.
#pragma once

namespace quorvin {

// Advances the world by one generation: NextCounts starts as a copy of Counts,
// every cell is visited column by column, each birth or death adds 1 or 255 to
// the NextCounts of its eight neighbour offsets, and NextCounts is copied back.
void ReferenceNextGeneration();

}  // namespace quorvin
