// NextGeneration against a naive step that recounts every cell's eight
// neighbours from scratch each generation, on the same worlds in one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "world/generation.h"
#include "world/world.h"

namespace quorvin {
namespace {

enum class Fill { Soup, Gliders };

void MakeWorld(std::uint16_t w, std::uint16_t h, Fill fill) {
  ResetWorldState();
  AllocWorld(w, h);
  if (fill == Fill::Soup) {
    std::mt19937 random(12345);
    for (std::uint16_t i = 0; i < GridSize; ++i) Cells[i] = random() & 1;
  } else {
    // Ten gliders spread over the torus, all flying the same way, so they never meet.
    const std::pair<int, int> glider[] = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (int g = 0; g < 10; ++g) {
      const int left = 10 + 24 * g;
      const int top = 10 + 24 * g;
      for (auto [dx, dy] : glider) {
        SetCell(static_cast<std::uint16_t>((left + dx) % w + 1),
                static_cast<std::uint16_t>((top + dy) % h + 1));
      }
    }
  }
  RecountNeighbours();
}

// The slow way: all counts from scratch, then the rule on every cell.
void NaiveStep(std::vector<std::uint8_t>& counts) {
  const int w = WorldWidth;
  const int h = WorldHeight;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int n = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const int nx = (x + dx + w) % w;
          const int ny = (y + dy + h) % h;
          n += Cells[ny * w + nx] != 0;
        }
      }
      counts[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(n);
    }
  }
  for (int i = 0; i < w * h; ++i) {
    const std::uint8_t a = Cells[i];
    const std::uint8_t n = counts[static_cast<std::size_t>(i)];
    Cells[i] = (n == 3 || (n == 2 && a != 0)) ? static_cast<std::uint8_t>(a < 255 ? a + 1 : 255) : 0;
  }
}

void BM_NextGeneration(benchmark::State& state, std::uint16_t w, std::uint16_t h, Fill fill) {
  MakeWorld(w, h, fill);
  for (auto _ : state) {
    NextGeneration();
    benchmark::DoNotOptimize(Cells);
  }
  state.SetItemsProcessed(state.iterations() * GridSize);
}

void BM_NaiveStep(benchmark::State& state, std::uint16_t w, std::uint16_t h, Fill fill) {
  MakeWorld(w, h, fill);
  std::vector<std::uint8_t> counts(GridSize);
  for (auto _ : state) {
    NaiveStep(counts);
    benchmark::DoNotOptimize(Cells);
  }
  state.SetItemsProcessed(state.iterations() * GridSize);
}

BENCHMARK_CAPTURE(BM_NextGeneration, soup_255x256, 255, 256, Fill::Soup);
BENCHMARK_CAPTURE(BM_NaiveStep, soup_255x256, 255, 256, Fill::Soup);
BENCHMARK_CAPTURE(BM_NextGeneration, gliders_255x256, 255, 256, Fill::Gliders);
BENCHMARK_CAPTURE(BM_NaiveStep, gliders_255x256, 255, 256, Fill::Gliders);
BENCHMARK_CAPTURE(BM_NextGeneration, soup_80x60, 80, 60, Fill::Soup);
BENCHMARK_CAPTURE(BM_NaiveStep, soup_80x60, 80, 60, Fill::Soup);

}  // namespace
}  // namespace quorvin

BENCHMARK_MAIN();
