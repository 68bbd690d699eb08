// Asset look-up by name at the game's sizes (567 sprites and about 1,300
// script-sized rows in the function table) and one date breakdown, the two
// kinds of call the game makes most often among the resource and date
// built-ins.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assets/sprite.h"
#include "data/dates/date_builtins.h"
#include "runner/asset_lookup.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

namespace {

void Nothing(RValue*, CInstance*, CInstance*, int, RValue*) {}

// The names outlive the rows that point at them.
std::vector<std::string>& Names()
{
    static std::vector<std::string> names;
    return names;
}

void FillTables()
{
    Function_Clear();
    Sprite_FreeAll();
    std::vector<std::string>& names = Names();
    names.clear();
    names.reserve(1300);
    for (int32_t i = 0; i < 1300; ++i) names.push_back("scr_game_function_" + std::to_string(i));
    for (const std::string& name : names) Function_Add(name.c_str(), &Nothing, -1, true);
    for (int32_t i = 0; i < 567; ++i) Sprite_AddEmpty(("spr_game_sprite_" + std::to_string(i)).c_str());
}

void BM_AssetGetIndexOfAFunction(benchmark::State& state)
{
    FillTables();
    int32_t kind = -1;
    for (auto _ : state) benchmark::DoNotOptimize(AssetLookup_GetIndexByName("scr_game_function_1299", &kind));
    Function_Clear();
    Sprite_FreeAll();
}
BENCHMARK(BM_AssetGetIndexOfAFunction);

void BM_AssetGetIndexOfASprite(benchmark::State& state)
{
    FillTables();
    int32_t kind = -1;
    for (auto _ : state) benchmark::DoNotOptimize(AssetLookup_GetIndexByName("spr_game_sprite_566", &kind));
    Function_Clear();
    Sprite_FreeAll();
}
BENCHMARK(BM_AssetGetIndexOfASprite);

void BM_DateGetHour(benchmark::State& state)
{
    RValue args[1];
    RValue_InitReal(&args[0], 45000.25);
    RValue result;
    RValue_InitUndefined(&result);
    for (auto _ : state) {
        F_DateGetHour(&result, nullptr, nullptr, 1, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_DateGetHour);

}  // namespace
