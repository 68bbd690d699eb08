// The layer_tile_ built-ins: single-tile elements (one region of a sprite's
// image) made, found, changed and read by scripts.
#include <string>

#include "data/arrays/array_functions.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "world/layers/layer_builtin_common.h"

namespace {

using namespace LayerBuiltin;
using Tile = CLayerTileElement;

// The plain setters and getters quote their name in the count error.
bool CountQuoted(int argc, int count, const char* name)
{
    if (argc == count) return true;
    Error_Raise("\"%s\"() - wrong number of arguments", name);
    return false;
}

Tile* Find(RValue* args) { return FindKind<Tile>(TargetRoom(), KVGI32(args, 0), LAYER_ELEMENT_TILE); }

template <class F>
void Set(RValue* result, int argc, RValue* args, const char* name, F f)
{
    RValue_SetReal(result, -1);
    if (!CountQuoted(argc, 2, name)) return;
    if (Tile* e = Find(args)) f(e);
}

template <class F>
void Get(RValue* result, int argc, RValue* args, const char* name, F f)
{
    RValue_SetReal(result, -1);
    if (!CountQuoted(argc, 1, name)) return;
    if (Tile* e = Find(args)) RValue_SetReal(result, f(e));
}

BUILTIN(F_LayerTileCreate)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 8, "layer_tile_create")) return;
    CRoom* room = TargetRoom();
    CLayer* layer = room != nullptr ? LayerArg(room, args, 0) : nullptr;
    if (layer == nullptr) {
        Error_Warn("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t sprite = KVGI32(args, 3);
    const float x = KVGF(args, 1), y = KVGF(args, 2);
    const int32_t left = KVGI32(args, 4), top = KVGI32(args, 5), width = KVGI32(args, 6), height = KVGI32(args, 7);
    auto* e = static_cast<Tile*>(Layer_AllocElement(LAYER_ELEMENT_TILE));
    e->sprite = sprite;
    e->x = x;
    e->y = y;
    e->left = left;
    e->top = top;
    e->width = width;
    e->height = height;
    e->visible = true;
    RValue_SetReal(result, AddElement(room, layer, e));
}

BUILTIN(F_LayerTileDestroy)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "layer_tile_destroy")) return;
    const int32_t id = KVGI32(args, 0);
    DestroyElement(TargetRoom(), id);
}

// One argument: any element of the room with that id; two: a tile of the layer.
BUILTIN(F_LayerTileExists)
{
    RValue_SetReal(result, 0);
    if (argc != 1 && argc != 2) {
        Error_Raise("layer_tile_exists() - takes one or two parameters");
        return;
    }
    CRoom* room = TargetRoom();
    if (argc == 1) {
        if (Layer_FindElement(room, KVGI32(args, 0)) != nullptr) RValue_SetReal(result, 1);
        return;
    }
    CLayer* layer = LayerArg(room, args, 0);
    if (layer != nullptr && LayerHoldsKind(layer, KVGI32(args, 1), LAYER_ELEMENT_TILE)) RValue_SetReal(result, 1);
}

BUILTIN(F_LayerTileRegion)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 5, "layer_tile_region")) return;
    if (Tile* e = Find(args)) {
        e->left = KVGI32(args, 1);
        e->top = KVGI32(args, 2);
        e->width = KVGI32(args, 3);
        e->height = KVGI32(args, 4);
    }
}

BUILTIN(F_LayerTileGetRegion)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "layer_tile_get_region")) return;
    Tile* e = Find(args);
    if (e == nullptr) return;
    const int32_t values[4] = {e->left, e->top, e->width, e->height};
    RValueArray* array = Array_NewValue(result, 4);
    for (int32_t k = 0; k < 4; ++k) RValue_SetReal(Array_ElementAt(array, k), values[k]);
}

BUILTIN(F_LayerTileChange) { Set(result, argc, args, "layer_tile_change", [&](Tile* e) { e->sprite = KVGI32(args, 1); }); }
BUILTIN(F_LayerTileXScale) { Set(result, argc, args, "layer_tile_xscale", [&](Tile* e) { e->xscale = KVGF(args, 1); }); }
BUILTIN(F_LayerTileYScale) { Set(result, argc, args, "layer_tile_yscale", [&](Tile* e) { e->yscale = KVGF(args, 1); }); }
BUILTIN(F_LayerTileBlend) { Set(result, argc, args, "layer_tile_blend", [&](Tile* e) { e->blend = static_cast<uint32_t>(KVGI32(args, 1)); }); }
BUILTIN(F_LayerTileAlpha) { Set(result, argc, args, "layer_tile_alpha", [&](Tile* e) { e->alpha = KVGF(args, 1); }); }
BUILTIN(F_LayerTileX) { Set(result, argc, args, "layer_tile_x", [&](Tile* e) { e->x = KVGF(args, 1); }); }
BUILTIN(F_LayerTileY) { Set(result, argc, args, "layer_tile_y", [&](Tile* e) { e->y = KVGF(args, 1); }); }
// Any value but exactly 0 shows the tile (NaN too).
BUILTIN(F_LayerTileVisible) { Set(result, argc, args, "layer_tile_visible", [&](Tile* e) { e->visible = !(KVGF(args, 1) == 0.0f); }); }

BUILTIN(F_LayerTileGetSprite) { Get(result, argc, args, "layer_tile_get_sprite", [](Tile* e) { return double(e->sprite); }); }
BUILTIN(F_LayerTileGetXScale) { Get(result, argc, args, "layer_tile_get_xscale", [](Tile* e) { return double(e->xscale); }); }
BUILTIN(F_LayerTileGetYScale) { Get(result, argc, args, "layer_tile_get_yscale", [](Tile* e) { return double(e->yscale); }); }
BUILTIN(F_LayerTileGetBlend) { Get(result, argc, args, "layer_tile_get_blend", [](Tile* e) { return double(e->blend); }); }
BUILTIN(F_LayerTileGetAlpha) { Get(result, argc, args, "layer_tile_get_alpha", [](Tile* e) { return double(e->alpha); }); }
BUILTIN(F_LayerTileGetX) { Get(result, argc, args, "layer_tile_get_x", [](Tile* e) { return double(e->x); }); }
BUILTIN(F_LayerTileGetY) { Get(result, argc, args, "layer_tile_get_y", [](Tile* e) { return double(e->y); }); }
BUILTIN(F_LayerTileGetVisible) { Get(result, argc, args, "layer_tile_get_visible", [](Tile* e) { return e->visible ? 1.0 : 0.0; }); }

}  // namespace

void LayerTile_Register()
{
    Function_Add("layer_tile_exists", F_LayerTileExists, 2, true);
    Function_Add("layer_tile_create", F_LayerTileCreate, 8, true);
    Function_Add("layer_tile_destroy", F_LayerTileDestroy, 1, true);
    Function_Add("layer_tile_change", F_LayerTileChange, 2, true);
    Function_Add("layer_tile_xscale", F_LayerTileXScale, 2, true);
    Function_Add("layer_tile_yscale", F_LayerTileYScale, 2, true);
    Function_Add("layer_tile_blend", F_LayerTileBlend, 2, true);
    Function_Add("layer_tile_alpha", F_LayerTileAlpha, 2, true);
    Function_Add("layer_tile_x", F_LayerTileX, 2, true);
    Function_Add("layer_tile_y", F_LayerTileY, 2, true);
    Function_Add("layer_tile_region", F_LayerTileRegion, 5, true);
    Function_Add("layer_tile_visible", F_LayerTileVisible, 2, true);
    Function_Add("layer_tile_get_sprite", F_LayerTileGetSprite, 1, true);
    Function_Add("layer_tile_get_xscale", F_LayerTileGetXScale, 1, true);
    Function_Add("layer_tile_get_yscale", F_LayerTileGetYScale, 1, true);
    Function_Add("layer_tile_get_blend", F_LayerTileGetBlend, 1, true);
    Function_Add("layer_tile_get_alpha", F_LayerTileGetAlpha, 1, true);
    Function_Add("layer_tile_get_x", F_LayerTileGetX, 1, true);
    Function_Add("layer_tile_get_y", F_LayerTileGetY, 1, true);
    Function_Add("layer_tile_get_region", F_LayerTileGetRegion, 1, true);
    Function_Add("layer_tile_get_visible", F_LayerTileGetVisible, 1, true);
}
