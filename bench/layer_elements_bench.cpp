// Tilemap cells read and written through the script built-ins over a
// 1000 x 1000 map, and repeated setter calls on one sprite element (each
// call finds the element through the room's one-entry element cache).
#include <benchmark/benchmark.h>

#include "runtime/builtin_signature.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"
#include "world/instance_lists.h"
#include "world/layers/layer_builtins.h"
#include "world/layers/layers.h"

namespace {

BuiltinFunction Builtin(const char* name)
{
    int32_t index = -1;
    if (!Function_Find(name, &index)) {
        Function_Layer_Init();
        Function_Find(name, &index);
    }
    const char* found = nullptr;
    BuiltinFunction function = nullptr;
    int32_t count = 0;
    Function_GetDetails(index, &found, &function, &count);
    return function;
}

struct Room {
    Room()
    {
        Room_SetCurrent(&room);
        layer = Layer_Create(&room, 0, "Main", LAYER_KIND_WORLD);
    }
    ~Room()
    {
        Layer_FreeRoomLayers(&room);
        Room_SetCurrent(nullptr);
    }
    CRoom room;
    CLayer* layer = nullptr;
};

void Call(BuiltinFunction f, std::initializer_list<double> values)
{
    RValue args[4];
    int n = 0;
    for (double v : values) RValue_SetReal(&args[n++], v);
    RValue result;
    RValue_SetReal(&result, 0);
    f(&result, nullptr, nullptr, n, args);
}

void BM_TilemapSetAndGet(benchmark::State& state)
{
    Room r;
    auto* map = static_cast<CLayerTilemapElement*>(Layer_AllocElement(LAYER_ELEMENT_TILEMAP));
    map->width = map->height = 1000;
    map->cells.assign(1000 * 1000, 0u);
    const int32_t id = Layer_AddElement(&r.room, r.layer, map, true);
    BuiltinFunction set = Builtin("tilemap_set");
    BuiltinFunction get = Builtin("tilemap_get");
    for (auto _ : state) {
        for (int32_t y = 0; y < 1000; ++y)
            for (int32_t x = 0; x < 1000; ++x) Call(set, {double(id), double((x + y) & 0xFF), double(x), double(y)});
        for (int32_t y = 0; y < 1000; ++y)
            for (int32_t x = 0; x < 1000; ++x) Call(get, {double(id), double(x), double(y)});
    }
    state.SetItemsProcessed(state.iterations() * 2000000);
}
BENCHMARK(BM_TilemapSetAndGet)->Unit(benchmark::kMillisecond);

void BM_SpriteElementSetters(benchmark::State& state)
{
    Room r;
    const int32_t id = Layer_AddElement(&r.room, r.layer, Layer_AllocElement(LAYER_ELEMENT_SPRITE), true);
    BuiltinFunction x = Builtin("layer_sprite_x");
    BuiltinFunction alpha = Builtin("layer_sprite_alpha");
    BuiltinFunction angle = Builtin("layer_sprite_angle");
    for (auto _ : state) {
        for (int32_t k = 0; k < 1000; ++k) {
            Call(x, {double(id), double(k)});
            Call(alpha, {double(id), 0.5});
            Call(angle, {double(id), double(k)});
        }
    }
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_SpriteElementSetters);

}  // namespace
