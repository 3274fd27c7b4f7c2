// Which set of vector kernels to run. The generation step and the redraw pass
// each have kernels for a few instruction sets and all give the same results;
// this is the one rule that says which sets the processor runs and which of
// them to use.
#pragma once

#include <cstdint>
#include <span>

namespace quorvin {

// The instruction sets kernels are written for.
enum class InstructionSet : std::uint8_t { Sse2, Ssse3, Avx2 };

// Whether this processor runs `set`.
bool ProcessorRuns(InstructionSet set);

// One set of kernels and the instruction set it needs.
template <typename Kernels>
struct KernelsNeed {
  Kernels kernels;
  InstructionSet needs;
};

// Whether this processor can run `kernels`: the portable ones (those not in
// `needs`) always, the others when it runs what they need.
template <typename Kernels>
bool KernelsRunHere(Kernels kernels, std::span<const KernelsNeed<Kernels>> needs) {
  for (const KernelsNeed<Kernels>& need : needs) {
    if (need.kernels == kernels) return ProcessorRuns(need.needs);
  }
  return true;
}

// The first kernels of `needs` (listed fastest first) that this processor
// runs; `portable` when it runs none of them.
template <typename Kernels>
Kernels FastestKernelsHere(std::span<const KernelsNeed<Kernels>> needs, Kernels portable) {
  for (const KernelsNeed<Kernels>& need : needs) {
    if (ProcessorRuns(need.needs)) return need.kernels;
  }
  return portable;
}

}  // namespace quorvin
