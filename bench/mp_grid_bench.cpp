// A path search across a 200 x 200 motion grid whose walls force a long
// winding path (every fourth column is a wall with one gap, the gaps at
// alternating ends), with and without diagonal steps. Each search visits
// nearly every free cell and writes a path of several hundred points.
#include <benchmark/benchmark.h>

#include "world/motion_grid.h"
#include "world/path_asset.h"

namespace {

constexpr int32_t kSide = 200;
constexpr int32_t kCell = 16;

int32_t MakeWalledGrid()
{
    const int32_t grid = MpGrid_Create(0, 0, kSide, kSide, kCell, kCell);
    for (int32_t cx = 2; cx < kSide - 1; cx += 4) {
        const int32_t gap = (cx / 4) % 2 == 0 ? kSide - 1 : 0;
        for (int32_t cy = 0; cy < kSide; ++cy)
            if (cy != gap) MpGrid_AddCell(grid, cx, cy);
    }
    return grid;
}

void BM_MpGridPath(benchmark::State& state)
{
    const bool diagonals = state.range(0) != 0;
    const int32_t grid = MakeWalledGrid();
    CPath path;
    const int32_t far = kSide * kCell - kCell / 2;
    for (auto _ : state) {
        const bool found = MpGrid_Path(grid, &path, kCell / 2, kCell / 2, far, far, diagonals);
        benchmark::DoNotOptimize(found);
        if (!found) state.SkipWithError("no path");
    }
    state.counters["points"] = path.GetPointCount();
    MpGrid_FreeAll();
}
BENCHMARK(BM_MpGridPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An open grid: the search floods every cell before it reaches the far corner.
void BM_MpGridPathOpen(benchmark::State& state)
{
    const int32_t grid = MpGrid_Create(0, 0, kSide, kSide, kCell, kCell);
    CPath path;
    const int32_t far = kSide * kCell - kCell / 2;
    for (auto _ : state) benchmark::DoNotOptimize(MpGrid_Path(grid, &path, kCell / 2, kCell / 2, far, far, true));
    state.counters["points"] = path.GetPointCount();
    MpGrid_FreeAll();
}
BENCHMARK(BM_MpGridPathOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
