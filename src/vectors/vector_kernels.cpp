#include "vectors/vector_kernels.h"

namespace quorvin {

bool ProcessorRuns(InstructionSet set) {
#if defined(__wasm_simd128__)
  // A build for WebAssembly's SIMD runs only where the browser has it, and
  // there the SSE2 and SSSE3 kernels run on it; AVX2 has no mapping.
  return set == InstructionSet::Sse2 || set == InstructionSet::Ssse3;
#elif defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  switch (set) {
    case InstructionSet::Sse2:
      return __builtin_cpu_supports("sse2");
    case InstructionSet::Ssse3:
      return __builtin_cpu_supports("ssse3");
    case InstructionSet::Avx2:
      return __builtin_cpu_supports("avx2");
  }
#endif
  (void)set;
  return false;
}

}  // namespace quorvin
