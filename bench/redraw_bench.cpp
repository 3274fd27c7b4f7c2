// The redraw pass in the Block style against the step, on the soup with
// 2-pixel cells (255 x 235) and with 1-pixel cells (255 x 256), on the
// scripted backend.
//
// Every iteration starts from the soup with nothing on the screen and runs
// 1000 cycles of the run loop's work, UpdateDisplay then NextGeneration, with
// a clock read around every call; one benchmark per world times both, and the
// table sets the steps against the redraw passes of the same cycles.
//
//   redraw_bench --table [benchmark options]
//       the report to stderr, the table rows to stdout
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/cells.h"
#include "display/screen_text.h"
#include "hosts/script/scripted_backend.h"
#include "median_table.h"
#include "platform/backend.h"
#include "scenes.h"
#include "world/generation.h"
#include "world/world.h"

namespace quorvin {
namespace {

constexpr int Cycles = 1000;

ScriptedBackend backend;

// Times the redraw passes as the benchmark's time, and the steps of the same
// cycles as the counter step_us (microseconds a step); the counter ratio is
// the steps' time over the redraw passes' in each iteration. So both sides of
// the ratio come from the same moments of a machine that may be busy.
void Run(benchmark::State& state, const Scene& scene) {
  using Clock = std::chrono::steady_clock;
  FreeWorld();
  AllocWorld(scene.w, scene.h);
  FitCells(scene.w, scene.h);
  CurrentStyle = DrawStyle::Block;
  Clock::duration all_steps{};
  double ratios = 0;
  for (auto _ : state) {
    RestoreScene(scene);
    ClearShown();
    ClearScreen();
    Clock::duration redraws{};
    Clock::duration steps{};
    for (int k = 0; k < Cycles; ++k) {
      const auto start = Clock::now();
      UpdateDisplay();
      const auto between = Clock::now();
      NextGeneration();
      const auto end = Clock::now();
      redraws += between - start;
      steps += end - between;
    }
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(redraws).count());
    all_steps += steps;
    ratios += std::chrono::duration<double>(steps) / std::chrono::duration<double>(redraws);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["step_us"] =
      std::chrono::duration<double, std::micro>(all_steps).count() / iterations / Cycles;
  state.counters["ratio"] = ratios / iterations;
  state.counters["cell_px"] = CellW;
}

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
  bool table = false;
  if (!quorvin::InitializeBenchmarks(argc, argv, table)) return 1;

  quorvin::SetBackend(&quorvin::backend);
  quorvin::InitScreen();
  static const std::vector<quorvin::Scene> scenes = {
      quorvin::Prepare("soup_2px", "soup 255 x 235, 2-pixel cells, gens 0-1000", 255, 235,
                       [] { quorvin::Soup(); }),
      quorvin::Prepare("soup_1px", "soup 255 x 256, 1-pixel cells, gens 0-1000", 255, 256,
                       [] { quorvin::Soup(); })};
  for (const quorvin::Scene& scene : scenes) {
    benchmark::RegisterBenchmark(scene.name.c_str(), quorvin::Run, scene)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }

  quorvin::MedianReporter reporter;
  quorvin::RunBenchmarks(reporter, table);
  for (const quorvin::Scene& scene : scenes) {
    const double step = reporter.Counter(scene.name, "step_us");
    const double redraw = reporter.Microseconds(scene.name) / quorvin::Cycles;
    quorvin::PrintRow(
        stdout,
        "redraw pass, Block, scripted backend: " + scene.label + " (step us/gen; redraw pass us)",
        quorvin::FormatMicroseconds(step), quorvin::FormatMicroseconds(redraw),
        reporter.Counter(scene.name, "ratio"));
  }
  return 0;
}
