// The layer_sprite_ built-ins: sprite elements made, found, changed and read
// by scripts.
#include <cmath>

#include "assets/sprite.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "world/layers/layer_builtin_common.h"

namespace {

using namespace LayerBuiltin;
using Sprite = CLayerSpriteElement;

template <class F>
void Set(RValue* result, int argc, RValue* args, const char* name, F f, double preset = -1)
{
    RValue_SetReal(result, preset);
    if (!CountNamed(argc, 2, name)) return;
    if (Sprite* e = FindKind<Sprite>(TargetRoom(), KVGI32(args, 0), LAYER_ELEMENT_SPRITE)) f(e);
}

template <class F>
void Get(RValue* result, int argc, RValue* args, const char* name, F f)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, name)) return;
    if (Sprite* e = FindKind<Sprite>(TargetRoom(), KVGI32(args, 0), LAYER_ELEMENT_SPRITE))
        RValue_SetReal(result, f(e));
}

BUILTIN(F_LayerSpriteCreate)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 4, "layer_sprite_create")) return;
    CRoom* room = TargetRoom();
    CLayer* layer = room != nullptr ? LayerArg(room, args, 0) : nullptr;
    if (layer == nullptr) {
        Error_Raise("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t sprite = KVGI32(args, 3);
    const float x = KVGF(args, 1), y = KVGF(args, 2);
    auto* e = static_cast<Sprite*>(Layer_AllocElement(LAYER_ELEMENT_SPRITE));
    e->sprite = sprite;
    e->x = x;
    e->y = y;
    RValue_SetReal(result, AddElement(room, layer, e));
}

BUILTIN(F_LayerSpriteDestroy)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "layer_sprite_destroy")) return;
    const int32_t id = KVGI32(args, 0);
    DestroyElement(TargetRoom(), id);
}

BUILTIN(F_LayerSpriteExists)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 2, "layer_sprite_exists")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer != nullptr && LayerHoldsKind(layer, KVGI32(args, 1), LAYER_ELEMENT_SPRITE)) RValue_SetReal(result, 1);
}

BUILTIN(F_LayerSpriteGetId)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, "layer_sprite_get_id")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer != nullptr) RValue_SetReal(result, FindNamedOfKind(layer, KVGS(args, 1), LAYER_ELEMENT_SPRITE));
}

BUILTIN(F_LayerSpriteChange) { Set(result, argc, args, "layer_sprite_change", [&](Sprite* e) { e->sprite = KVGI32(args, 1); }); }

// A sprite with a frame sequence keeps its image index within the keys and
// its animation time on the key; sprites load without frame sequences so far,
// so the index is stored as given.
BUILTIN(F_LayerSpriteIndex)
{
    Set(result, argc, args, "layer_sprite_index", [&](Sprite* e) { e->imageIndex = KVGF(args, 1); }, 0);
}
BUILTIN(F_LayerSpriteSpeed) { Set(result, argc, args, "layer_sprite_speed", [&](Sprite* e) { e->imageSpeed = KVGF(args, 1); }); }
BUILTIN(F_LayerSpriteXScale) { Set(result, argc, args, "layer_sprite_xscale", [&](Sprite* e) { e->xscale = KVGF(args, 1); }); }
BUILTIN(F_LayerSpriteYScale) { Set(result, argc, args, "layer_sprite_yscale", [&](Sprite* e) { e->yscale = KVGF(args, 1); }); }
BUILTIN(F_LayerSpriteAngle) { Set(result, argc, args, "layer_sprite_angle", [&](Sprite* e) { e->angle = KVGF(args, 1); }); }
BUILTIN(F_LayerSpriteBlend)
{
    Set(result, argc, args, "layer_sprite_blend", [&](Sprite* e) { e->blend = static_cast<uint32_t>(KVGI32(args, 1)); });
}
BUILTIN(F_LayerSpriteAlpha) { Set(result, argc, args, "layer_sprite_alpha", [&](Sprite* e) { e->alpha = KVGF(args, 1); }); }

// Position setters take no count check. An element presented by a UI item
// moves its item instead; there are no UI layers yet, so the element moves.
void SetPosition(RValue* result, RValue* args, bool horizontal)
{
    RValue_SetReal(result, 0);
    if (Sprite* e = FindKind<Sprite>(TargetRoom(), KVGI32(args, 0), LAYER_ELEMENT_SPRITE))
        (horizontal ? e->x : e->y) = KVGF(args, 1);
}
BUILTIN(F_LayerSpriteX) { SetPosition(result, args, true); }
BUILTIN(F_LayerSpriteY) { SetPosition(result, args, false); }

BUILTIN(F_LayerSpriteGetSprite) { Get(result, argc, args, "layer_sprite_get_sprite", [](Sprite* e) { return double(e->sprite); }); }
BUILTIN(F_LayerSpriteGetIndex) { Get(result, argc, args, "layer_sprite_get_index", [](Sprite* e) { return double(e->imageIndex); }); }
BUILTIN(F_LayerSpriteGetSpeed) { Get(result, argc, args, "layer_sprite_get_speed", [](Sprite* e) { return double(e->imageSpeed); }); }
BUILTIN(F_LayerSpriteGetXScale) { Get(result, argc, args, "layer_sprite_get_xscale", [](Sprite* e) { return double(e->xscale); }); }
BUILTIN(F_LayerSpriteGetYScale) { Get(result, argc, args, "layer_sprite_get_yscale", [](Sprite* e) { return double(e->yscale); }); }
BUILTIN(F_LayerSpriteGetAngle) { Get(result, argc, args, "layer_sprite_get_angle", [](Sprite* e) { return double(e->angle); }); }
BUILTIN(F_LayerSpriteGetBlend) { Get(result, argc, args, "layer_sprite_get_blend", [](Sprite* e) { return double(e->blend); }); }
BUILTIN(F_LayerSpriteGetAlpha) { Get(result, argc, args, "layer_sprite_get_alpha", [](Sprite* e) { return double(e->alpha); }); }
BUILTIN(F_LayerSpriteGetX) { Get(result, argc, args, "layer_sprite_get_x", [](Sprite* e) { return double(e->x); }); }
BUILTIN(F_LayerSpriteGetY) { Get(result, argc, args, "layer_sprite_get_y", [](Sprite* e) { return double(e->y); }); }

}  // namespace

void LayerSprite_Register()
{
    Function_Add("layer_sprite_get_id", F_LayerSpriteGetId, 2, true);
    Function_Add("layer_sprite_exists", F_LayerSpriteExists, 2, true);
    Function_Add("layer_sprite_create", F_LayerSpriteCreate, 4, true);
    Function_Add("layer_sprite_destroy", F_LayerSpriteDestroy, 1, true);
    Function_Add("layer_sprite_change", F_LayerSpriteChange, 2, true);
    Function_Add("layer_sprite_index", F_LayerSpriteIndex, 2, true);
    Function_Add("layer_sprite_speed", F_LayerSpriteSpeed, 2, true);
    Function_Add("layer_sprite_xscale", F_LayerSpriteXScale, 2, true);
    Function_Add("layer_sprite_yscale", F_LayerSpriteYScale, 2, true);
    Function_Add("layer_sprite_angle", F_LayerSpriteAngle, 2, true);
    Function_Add("layer_sprite_blend", F_LayerSpriteBlend, 2, true);
    Function_Add("layer_sprite_alpha", F_LayerSpriteAlpha, 2, true);
    Function_Add("layer_sprite_x", F_LayerSpriteX, 2, true);
    Function_Add("layer_sprite_y", F_LayerSpriteY, 2, true);
    Function_Add("layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1, true);
    Function_Add("layer_sprite_get_index", F_LayerSpriteGetIndex, 1, true);
    Function_Add("layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1, true);
    Function_Add("layer_sprite_get_xscale", F_LayerSpriteGetXScale, 1, true);
    Function_Add("layer_sprite_get_yscale", F_LayerSpriteGetYScale, 1, true);
    Function_Add("layer_sprite_get_angle", F_LayerSpriteGetAngle, 1, true);
    Function_Add("layer_sprite_get_blend", F_LayerSpriteGetBlend, 1, true);
    Function_Add("layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1, true);
    Function_Add("layer_sprite_get_x", F_LayerSpriteGetX, 1, true);
    Function_Add("layer_sprite_get_y", F_LayerSpriteGetY, 1, true);
}
