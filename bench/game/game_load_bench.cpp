// Loading the game's own data file: both passes over the file the builder
// writes from the game's lists (no textures yet), then freeing what it made.
#include <benchmark/benchmark.h>

#include <vector>

#include "datafile_writer.h"
#include "game_data.h"
#include "runner/data_file.h"
#include "runtime/runner_hooks.h"
#include "runner/startup.h"
#include "runtime/code_object.h"
#include "runtime/compiled_code.h"
#include "runtime/function_registry.h"
#include "runtime/memory_manager.h"
#include "runtime/script_api.h"
#include "runtime/script_table.h"
#include "runtime/builtin_variables.h"
#include "world/object_event_lists.h"
#include "world/world_loaders.h"

namespace {

void BM_LoadGameDataFile(benchmark::State& state)
{
    MemoryManager_EnablePools();
    Function_Clear();
    Variable_BuiltIn_Init();
    Runner_RegisterModules();
    Runner_SetHeadless(true);
    const CompiledCodeDescriptor* code = bsl::RegisterGame();
    brennik::datafile::DataFileWriter writer;
    game::BuildReport report;
    if (!game::GameData_Build(*code, &writer, &report)) {
        state.SkipWithError("the game's lists do not build");
        return;
    }
    std::vector<uint8_t> file = writer.Build();
    const auto size = static_cast<uint32_t>(file.size());
    file.push_back(0);
    for (auto _ : state) {
        std::vector<uint8_t> block = file;
        Code_RegisterCompiled(code);
        Code_FetchCompiled();
        LoadResult first = DataFile_RunFirstPass(block.data(), size);
        LoadResult second = DataFile_RunSecondPass(block.data(), size);
        if (first.outcome != LoadOutcome::Ok || second.outcome != LoadOutcome::Ok) {
            state.SkipWithError("the game's file did not load");
            break;
        }
        state.PauseTiming();
        World_FreeLoaded();
        Script_Free();
        Code_FreeAll();
        Code_ForgetCompiled();
        Game_Loaded() = LoadedGame();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_LoadGameDataFile)->Unit(benchmark::kMillisecond);

}  // namespace
