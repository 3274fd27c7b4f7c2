// The generation step alone, timed with nothing but a clock: built natively
// and for WebAssembly SIMD (run by Node.js), so that bench/run.sh can set the
// step as the page runs it against the step as the window runs it. The page's
// run loop cannot run faster than its step, so this is the page's bound.
//
//   step_alone_bench [best|ssse3]   prints "WORLD US_PER_GENERATION" per
//                                   world, each the median of seven runs of
//                                   1000 generations; on the best kernels
//                                   here unless ssse3 is named
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "scenes.h"
#include "world/generation.h"
#include "world/world.h"

namespace {

constexpr int Generations = 1000;
constexpr int Runs = 7;

double MedianMicrosecondsPerGeneration(const quorvin::Scene& scene) {
  using Clock = std::chrono::steady_clock;
  quorvin::AllocWorld(scene.w, scene.h);
  std::vector<double> runs;
  for (int run = 0; run < Runs; ++run) {
    quorvin::RestoreScene(scene);
    const Clock::time_point start = Clock::now();
    for (int generation = 0; generation < Generations; ++generation)
      quorvin::NextGeneration();
    quorvin::BringCountsUpToDate();
    runs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                   Generations);
  }
  quorvin::FreeWorld();
  std::sort(runs.begin(), runs.end());
  return runs[Runs / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "best") != 0 &&
                    std::strcmp(argv[1], "ssse3") != 0)) {
    std::fprintf(stderr, "usage: step_alone_bench [best|ssse3]\n");
    return 2;
  }
  if (argc == 2 && std::strcmp(argv[1], "ssse3") == 0) {
    if (!quorvin::StepKernelsSupported(quorvin::StepKernels::Ssse3)) {
      std::fprintf(stderr, "this processor has no SSSE3\n");
      return 1;
    }
    quorvin::ActiveStepKernels = quorvin::StepKernels::Ssse3;
  }
  const quorvin::Scene soup = quorvin::YoungSoup("young_soup", "");
  const quorvin::Scene ash = quorvin::SoupAsh("ash", "");
  for (const quorvin::Scene* scene : {&soup, &ash})
    std::printf("%s %.3f\n", scene->name.c_str(), MedianMicrosecondsPerGeneration(*scene));
  return 0;
}
