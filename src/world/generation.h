// The generation step: Conway's rule B3/S23 on the torus, with cell ages and
// neighbour counts kept up to date around the cells that are born or die.
#pragma once

#include <cstdint>

namespace quorvin {

// Advances the world by one generation. Counts must match Cells on entry
// (RecountNeighbours after any change made outside the step); the step may
// leave both behind (BringAgesUpToDate, BringCountsUpToDate).
void NextGeneration();

// The instruction sets the step has kernels for. All give the same results.
enum class StepKernels : std::uint8_t { Portable, Ssse3, Avx2 };

// Kernels NextGeneration uses: the best this processor supports, unless a
// test or benchmark picked others. ResetWorldState puts back the best.
extern StepKernels ActiveStepKernels;

// Whether this processor can run the given kernels.
bool StepKernelsSupported(StepKernels kernels);
// The fastest kernels this processor can run.
StepKernels BestStepKernels();

}  // namespace quorvin
