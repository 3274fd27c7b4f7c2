// The generation step against the plain cell-by-cell reference step, on the
// same worlds in one run, and against the floor: one memcpy of a byte grid of
// the largest world, what merely reading and writing one grid once costs.
//
// Every benchmark iteration restores a prepared world and steps it 1000
// times, so each iteration covers the same generations; the times reported
// are per generation. The floor copies the grid 1000 times an iteration
// (hot in the cache, as the step's grids are). With --table the usual report
// goes to stderr and a markdown table of medians (world, reference, fast,
// ratio; then the step over the floor) to stdout.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "median_table.h"
#include "scenes.h"
#include "world/generation.h"
#include "world/reference_step.h"
#include "world/world.h"

namespace quorvin {
namespace {

constexpr int StepsPerIteration = 1000;

void TenGliders() {
  // Spread along one diagonal and all flying the same way, so they never meet.
  const std::pair<int, int> glider[] = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  for (int g = 0; g < 10; ++g) {
    for (auto [dx, dy] : glider) {
      SetCell(static_cast<std::uint16_t>((10 + 24 * g + dx) % WorldWidth + 1),
              static_cast<std::uint16_t>((10 + 24 * g + dy) % WorldHeight + 1));
    }
  }
}

std::vector<Scene> Scenes() {
  std::vector<Scene> scenes;
  scenes.push_back(YoungSoup("young_soup", "young soup 255 x 256, gens 0-1000"));
  scenes.push_back(SoupAsh("ash", "its ash, gens 10000-11000"));
  scenes.push_back(Prepare("gliders", "ten gliders 255 x 256", 255, 256, TenGliders));
  scenes.push_back(Prepare("soup_80x60", "soup 80 x 60, gens 0-1000", 80, 60, [] { Soup(777); }));
  scenes.push_back(Prepare("soup_1x4000", "soup 1 x 4000, gens 0-1000", 1, 4000, [] { Soup(99); }));
  scenes.push_back(Prepare("pair_2x2", "2 x 2, one row alive", 2, 2, [] {
    SetCell(1, 1);
    SetCell(2, 1);
  }));
  return scenes;
}

// What the incremental counts save: every cell's eight neighbours counted from
// scratch each generation, on the same torus with the same multiplicity rules.
void NaiveNextGeneration() {
  for (std::uint16_t y = 1; y <= WorldHeight; ++y) {
    for (std::uint16_t x = 1; x <= WorldWidth; ++x) {
      int count = 0;
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          if (dx == 0 && dy == 0) continue;
          const int nx = x + dx < 1 ? WorldWidth : x + dx > WorldWidth ? 1 : x + dx;
          const int ny = y + dy < 1 ? WorldHeight : y + dy > WorldHeight ? 1 : y + dy;
          count +=
              Cells[CellIndex(static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny))] != 0;
        }
      }
      NextCounts[CellIndex(x, y)] = static_cast<std::uint8_t>(count);
    }
  }
  for (std::uint16_t i = 0; i < GridSize; ++i) {
    const std::uint8_t age = Cells[i];
    const std::uint8_t count = NextCounts[i];
    const bool lives = count == 3 || (count == 2 && age != 0);
    Cells[i] = lives ? static_cast<std::uint8_t>(age < MaxAge ? age + 1 : MaxAge) : 0;
  }
  CopyGrid(NextCounts, Counts);
  Generation = static_cast<std::int32_t>(static_cast<std::uint32_t>(Generation) + 1u);
}

// The fast step with its ages read after every step, as the styles that
// draw cells read them: a repeating world's ages are otherwise left behind.
void NextGenerationAgesRead() {
  NextGeneration();
  BringAgesUpToDate();
}

// One memcpy of a grid of 255 x 256 bytes (64 KiB) into another.
void Floor(benchmark::State& state) {
  constexpr std::size_t Bytes = 255 * 256;
  std::vector<std::uint8_t> from(Bytes), to(Bytes);
  for (std::size_t i = 0; i < Bytes; ++i)
    from[i] = static_cast<std::uint8_t>(i * 131 % 7 == 0);
  for (auto _ : state) {
    for (int k = 0; k < StepsPerIteration; ++k) {
      std::memcpy(to.data(), from.data(), Bytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  }
}

void RunScene(benchmark::State& state, const Scene& scene, void (*step)(), StepKernels kernels) {
  ResetWorldState();
  AllocWorld(scene.w, scene.h);
  ActiveStepKernels = kernels;
  for (auto _ : state) {
    state.PauseTiming();
    RestoreScene(scene);
    state.ResumeTiming();
    for (int k = 0; k < StepsPerIteration; ++k)
      step();
    benchmark::ClobberMemory();
  }
  state.counters["generations"] =
      benchmark::Counter(StepsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
  ResetWorldState();
}

// One row per world, in the order of the scenes: the naive recount, the
// reference, the fast step and their ratio, and where the fast step used AVX2,
// the same with the SSSE3 kernels.
void PrintTable(std::FILE* out, const MedianReporter& reporter, const std::vector<Scene>& scenes) {
  // The median microseconds of one generation of a step on a world; 0 when not run.
  auto time = [&](const Scene& scene, const char* step) {
    return reporter.Microseconds(scene.name + "/" + step) / StepsPerIteration;
  };
  bool ssse3 = false;
  for (const Scene& scene : scenes)
    ssse3 = ssse3 || time(scene, "ssse3") > 0;
  std::fprintf(
      out, "| World | Naive recount (us/gen) | Reference (us/gen) | Fast (us/gen) | Ratio |%s\n",
      ssse3 ? " Fast, SSSE3 kernels (us/gen) | Ratio |" : "");
  std::fprintf(out, "|---|---:|---:|---:|---:|%s\n", ssse3 ? "---:|---:|" : "");
  for (const Scene& scene : scenes) {
    const double reference = time(scene, "reference");
    const double fast = time(scene, "fast");
    if (reference <= 0 && fast <= 0) continue;  // filtered out
    std::fprintf(out, "| %s | %s | %s |", scene.label.c_str(),
                 FormatMicroseconds(time(scene, "naive")).c_str(),
                 FormatMicroseconds(reference).c_str());
    for (const char* step : {"fast", "ssse3"}) {
      if (std::strcmp(step, "ssse3") == 0 && !ssse3) break;
      const double measured = time(scene, step);
      std::fprintf(out, " %s |", FormatMicroseconds(measured).c_str());
      if (reference > 0 && measured > 0) {
        std::fprintf(out, " %.1fx |", reference / measured);
      } else {
        std::fprintf(out, " - |");
      }
    }
    std::fprintf(out, "\n");
  }
  // The young soup against the floor, and the SSSE3 kernels against the best.
  const double floor = reporter.Microseconds("floor/memcpy") / StepsPerIteration;
  const Scene& soup = scenes.front();
  const char* const best = ssse3 ? "AVX2 kernels" : "best kernels";
  for (const char* step : {"fast", "ssse3"}) {
    const double measured = time(soup, step);
    if (measured <= 0 || floor <= 0) continue;
    PrintRow(out,
             soup.label + ", fast step, " +
                 (std::strcmp(step, "ssse3") == 0 ? "SSSE3 kernels" : best) +
                 ", against the floor (step us/gen; one memcpy of the 255 x 256 grid, 64 KiB, us)",
             FormatMicroseconds(measured), FormatMicroseconds(floor), measured / floor);
  }
  for (const Scene& scene : scenes) {
    const double read = time(scene, "fast_ages_read");
    if (read <= 0 || time(scene, "fast") <= 0) continue;
    PrintRow(out,
             scene.label + ", fast step with the ages read after every step, as the styles " +
                 "that draw cells read them, against the step alone (read us/gen; alone us/gen)",
             FormatMicroseconds(read), FormatMicroseconds(time(scene, "fast")),
             read / time(scene, "fast"));
  }
  if (ssse3 && time(soup, "ssse3") > 0 && time(soup, "fast") > 0) {
    PrintRow(out,
             soup.label + ", fast step, SSSE3 kernels against AVX2 (SSSE3 us/gen; AVX2 us/gen)",
             FormatMicroseconds(time(soup, "ssse3")), FormatMicroseconds(time(soup, "fast")),
             time(soup, "ssse3") / time(soup, "fast"));
  }
}

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
  bool table = false;
  if (!quorvin::InitializeBenchmarks(argc, argv, table)) return 1;

  static const std::vector<quorvin::Scene> scenes = quorvin::Scenes();
  benchmark::RegisterBenchmark("floor/memcpy", quorvin::Floor)->Unit(benchmark::kMicrosecond);
  for (const quorvin::Scene& scene : scenes) {
    const quorvin::StepKernels best = quorvin::BestStepKernels();
    benchmark::RegisterBenchmark((scene.name + "/naive").c_str(), quorvin::RunScene, scene,
                                 quorvin::NaiveNextGeneration, best)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((scene.name + "/reference").c_str(), quorvin::RunScene, scene,
                                 quorvin::ReferenceNextGeneration, best)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((scene.name + "/fast").c_str(), quorvin::RunScene, scene,
                                 quorvin::NextGeneration, best)
        ->Unit(benchmark::kMicrosecond);
    if (scene.name == "ash") {
      benchmark::RegisterBenchmark((scene.name + "/fast_ages_read").c_str(), quorvin::RunScene,
                                   scene, quorvin::NextGenerationAgesRead, best)
          ->Unit(benchmark::kMicrosecond);
    }
    if (best == quorvin::StepKernels::Avx2) {
      benchmark::RegisterBenchmark((scene.name + "/ssse3").c_str(), quorvin::RunScene, scene,
                                   quorvin::NextGeneration, quorvin::StepKernels::Ssse3)
          ->Unit(benchmark::kMicrosecond);
    }
  }

  quorvin::MedianReporter reporter;
  quorvin::RunBenchmarks(reporter, table);
  if (!table) std::printf("\n");
  quorvin::PrintTable(stdout, reporter, scenes);
  return 0;
}
