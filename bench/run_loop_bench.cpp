// The run loop in the Status style with no delay, against the bare step, on
// the scripted backend.
//
// A cycle of the loop is what RunLoop does each time round: Delay(0), the
// redraw pass (in Status only the generation number), NextGeneration and a
// look at the keyboard. The real RunLoop runs with a script of idle polls
// and then Esc, so it runs exactly 1000 cycles; the bare step runs the same
// 1000 generations from the same world. RunLoop's entry (clearing the
// screen, the status line, the recount) is timed on its own and taken off.
//
//   run_loop_bench --table [benchmark options]
//       the report to stderr, the table rows to stdout
//   run_loop_bench --write-worlds DIR
//       writes DIR/soup.wld and DIR/ash.wld (Status style, delay 0), the
//       worlds measured here, for the run in the real window, and the soup
//       in the Block style as DIR/block_1px.wld and DIR/block_2px.wld
//   run_loop_bench --bare FILE GENERATIONS
//       loads the world file as the program does and prints the median
//       microseconds per generation of the bare step over GENERATIONS
//       generations (three runs)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/cells.h"
#include "display/screen_text.h"
#include "driver/run_loop.h"
#include "files/world_file.h"
#include "hosts/script/scripted_backend.h"
#include "median_table.h"
#include "platform/backend.h"
#include "platform/exit.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/timing.h"
#include "scenes.h"
#include "setup/world_storage.h"
#include "world/generation.h"
#include "world/world.h"

namespace quorvin {
namespace {

constexpr int Cycles = 1000;

std::vector<Scene> Scenes() {
  return {YoungSoup("soup", "young soup, gens 0-1000"),
          SoupAsh("ash", "its ash, gens 10000-11000")};
}

// Graphics on the scripted backend, as the program starts them.
ScriptedBackend backend;

void StartScreen() {
  SetBackend(&backend);
  InitScreen();
}

void Restore(const Scene& scene) {
  RestoreScene(scene);
  ClearShown();
}

void EnterScene(const Scene& scene) {
  FreeWorld();
  AllocWorld(scene.w, scene.h);
  FitCells(scene.w, scene.h);
  CurrentStyle = DrawStyle::Status;
  StepDelay = 0;
  WorldFileName = scene.name + ".wld";
}

void Bare(benchmark::State& state, const Scene& scene) {
  EnterScene(scene);
  for (auto _ : state) {
    state.PauseTiming();
    Restore(scene);
    state.ResumeTiming();
    for (int k = 0; k < Cycles; ++k)
      NextGeneration();
    benchmark::ClobberMemory();
  }
}

void Loop(benchmark::State& state, const Scene& scene) {
  EnterScene(scene);
  for (auto _ : state) {
    state.PauseTiming();
    Restore(scene);
    // The last idle poll comes in cycle Cycles - 1; Esc is read in the next.
    backend.Idle(Cycles - 1).Key(KeyEsc);
    state.ResumeTiming();
    RunLoop();
    benchmark::ClobberMemory();
    if (Generation != scene.generation + Cycles) {
      state.SkipWithError("the loop did not run the planned number of cycles");
      break;
    }
  }
}

// What RunLoop does once before its first cycle.
void Entry(benchmark::State& state, const Scene& scene) {
  EnterScene(scene);
  for (auto _ : state) {
    state.PauseTiming();
    Restore(scene);
    state.ResumeTiming();
    ClearScreen();
    ShowStatus(WorldFileName, StepDelay);
    RecountNeighbours();
    benchmark::ClobberMemory();
  }
}

// The cycle without its step: Delay(0), the redraw pass, a look at the keyboard.
void Overhead(benchmark::State& state, const Scene& scene) {
  EnterScene(scene);
  Restore(scene);
  for (auto _ : state) {
    state.PauseTiming();
    backend.Idle(Cycles);
    state.ResumeTiming();
    for (int k = 0; k < Cycles; ++k) {
      Delay(StepDelay);
      UpdateDisplay();
      ++Generation;
      if (KeyPressed()) break;
    }
    benchmark::ClobberMemory();
  }
}

void PrintRows(const MedianReporter& reporter, const std::vector<Scene>& scenes) {
  for (const Scene& scene : scenes) {
    const double bare = reporter.Microseconds(scene.name + "/bare") / Cycles;
    const double loop = reporter.Microseconds(scene.name + "/loop");
    const double entry = reporter.Microseconds(scene.name + "/entry");
    const double cycle = loop > 0 ? (loop - entry) / Cycles : 0;
    PrintRow(stdout,
             "run loop, Status, delay 0, scripted backend: " + scene.label +
                 " (bare step us/gen; one cycle us)",
             FormatMicroseconds(bare), FormatMicroseconds(cycle), cycle > 0 ? bare / cycle : 0);
  }
}

int WriteWorlds(const std::string& directory) {
  StartScreen();
  auto write = [&](const std::string& name) {
    WorldFileName = directory + "/" + name + ".wld";
    SaveWorld();
    std::printf("%s\n", WorldFileName.c_str());
  };
  for (const Scene& scene : Scenes()) {
    EnterScene(scene);
    Restore(scene);
    write(scene.name);
  }
  // The soup in the Block style with 1-pixel cells (255 x 256) and 2-pixel
  // cells (255 x 235), for counting the frames shown.
  CurrentStyle = DrawStyle::Block;
  for (const auto& [name, h] : {std::pair{"block_1px", 256}, std::pair{"block_2px", 235}}) {
    FreeWorld();
    AllocWorld(255, static_cast<std::uint16_t>(h));
    Soup();
    write(name);
  }
  return 0;
}

int BareFromFile(const std::string& file, long generations) {
  StartScreen();
  std::vector<double> us_per_generation;
  for (int run = 0; run < 3; ++run) {
    FreeWorld();
    WorldFileName = file;
    LoadWorld();
    RecountNeighbours();
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < generations; ++k)
      NextGeneration();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    us_per_generation.push_back(took.count() / static_cast<double>(generations));
  }
  std::sort(us_per_generation.begin(), us_per_generation.end());
  std::printf("%.4f\n", us_per_generation[1]);
  return 0;
}

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::strcmp(argv[1], "--write-worlds") == 0) {
      return quorvin::WriteWorlds(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "--bare") == 0) {
      return quorvin::BareFromFile(argv[2], std::atol(argv[3]));
    }
  } catch (const quorvin::ProgramExit& exit) {
    std::fprintf(stderr, "%s\n", exit.console_line.c_str());
    return exit.code;
  }

  bool table = false;
  if (!quorvin::InitializeBenchmarks(argc, argv, table)) return 1;

  quorvin::StartScreen();
  static const std::vector<quorvin::Scene> scenes = quorvin::Scenes();
  for (const quorvin::Scene& scene : scenes) {
    benchmark::RegisterBenchmark((scene.name + "/bare").c_str(), quorvin::Bare, scene)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((scene.name + "/loop").c_str(), quorvin::Loop, scene)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((scene.name + "/entry").c_str(), quorvin::Entry, scene)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((scene.name + "/overhead").c_str(), quorvin::Overhead, scene)
        ->Unit(benchmark::kMicrosecond);
  }

  quorvin::MedianReporter reporter;
  quorvin::RunBenchmarks(reporter, table);
  quorvin::PrintRows(reporter, scenes);
  return 0;
}
