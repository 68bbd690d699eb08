// The layer_background_ built-ins: background elements made, found, changed
// and read by scripts.
#include <cmath>

#include "assets/sprite.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "world/layers/layer_builtin_common.h"

namespace {

using namespace LayerBuiltin;
using Background = CLayerBackgroundElement;

// A background without its data record counts as missing.
LayerBackgroundData* FindData(RValue* args)
{
    auto* e = FindKind<Background>(TargetRoom(), KVGI32(args, 0), LAYER_ELEMENT_BACKGROUND);
    return e != nullptr ? e->data : nullptr;
}

template <class F>
void Set(RValue* result, int argc, RValue* args, const char* name, F f)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, name)) return;
    if (LayerBackgroundData* d = FindData(args)) f(d);
}

// Preset -1 for a wrong count; once the count is right, the not-found value.
template <class F>
void Get(RValue* result, int argc, RValue* args, const char* name, double missing, F f)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, name)) return;
    RValue_SetReal(result, missing);
    if (LayerBackgroundData* d = FindData(args)) RValue_SetReal(result, f(d));
}

int32_t FrameCount(int32_t sprite)
{
    const CSprite* s = Sprite_Lookup(sprite);
    return s != nullptr ? s->m_frameCount : 0;
}

BUILTIN(F_LayerBackgroundCreate)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, "layer_background_create")) return;
    CRoom* room = TargetRoom();
    CLayer* layer = room != nullptr ? LayerArg(room, args, 0) : nullptr;
    if (layer == nullptr) {
        Error_Raise("layer_background_create() - could not find specified layer in current room");
        return;
    }
    const int32_t sprite = KVGI32(args, 1);
    auto* e = static_cast<Background*>(Layer_AllocElement(LAYER_ELEMENT_BACKGROUND));
    delete e->data;
    e->data = new LayerBackgroundData();
    e->data->sprite = sprite;
    RValue_SetReal(result, AddElement(room, layer, e));
}

BUILTIN(F_LayerBackgroundDestroy)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "layer_background_destroy")) return;
    const int32_t id = KVGI32(args, 0);
    DestroyElement(TargetRoom(), id);
}

BUILTIN(F_LayerBackgroundExists)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 2, "layer_background_exists")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer != nullptr && LayerHoldsKind(layer, KVGI32(args, 1), LAYER_ELEMENT_BACKGROUND)) RValue_SetReal(result, 1);
}

// The element named after its layer (as the room data names it), else the
// last background of the list.
BUILTIN(F_LayerBackgroundGetId)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "layer_background_get_id")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) return;
    if (!layer->name.empty())
        for (CLayerElement* e = layer->first; e != nullptr; e = e->next)
            if (!e->name.empty() && SameNameAnyCase(e->name, layer->name.c_str())) {
                if (e->kind == LAYER_ELEMENT_BACKGROUND) {
                    RValue_SetReal(result, e->id);
                    return;
                }
                break;
            }
    for (CLayerElement* e = layer->last; e != nullptr; e = e->previous)
        if (e->kind == LAYER_ELEMENT_BACKGROUND) {
            RValue_SetReal(result, e->id);
            return;
        }
}

BUILTIN(F_LayerBackgroundSprite)
{
    Set(result, argc, args, Builtin_CurrentName(), [&](LayerBackgroundData* d) {
        d->sprite = Arg_GetRefValidated(args, 1, REFTYPE_SPRITE, nullptr, true, false);
    });
}
BUILTIN(F_LayerBackgroundVisible) { Set(result, argc, args, "layer_background_visible", [&](LayerBackgroundData* d) { d->visible = KVGB(args, 1); }); }
BUILTIN(F_LayerBackgroundHTiled) { Set(result, argc, args, "layer_background_htiled", [&](LayerBackgroundData* d) { d->htiled = KVGB(args, 1); }); }
BUILTIN(F_LayerBackgroundVTiled) { Set(result, argc, args, "layer_background_vtiled", [&](LayerBackgroundData* d) { d->vtiled = KVGB(args, 1); }); }
BUILTIN(F_LayerBackgroundStretch) { Set(result, argc, args, "layer_background_stretch", [&](LayerBackgroundData* d) { d->stretch = KVGB(args, 1); }); }
BUILTIN(F_LayerBackgroundXScale) { Set(result, argc, args, "layer_background_xscale", [&](LayerBackgroundData* d) { d->xscale = KVGF(args, 1); }); }
BUILTIN(F_LayerBackgroundYScale) { Set(result, argc, args, "layer_background_yscale", [&](LayerBackgroundData* d) { d->yscale = KVGF(args, 1); }); }
BUILTIN(F_LayerBackgroundBlend)
{
    Set(result, argc, args, "layer_background_blend", [&](LayerBackgroundData* d) { d->blend = static_cast<uint32_t>(KVGI32(args, 1)); });
}
BUILTIN(F_LayerBackgroundAlpha) { Set(result, argc, args, "layer_background_alpha", [&](LayerBackgroundData* d) { d->alpha = KVGF(args, 1); }); }
BUILTIN(F_LayerBackgroundSpeed) { Set(result, argc, args, "layer_background_speed", [&](LayerBackgroundData* d) { d->imageSpeed = KVGF(args, 1); }); }
BUILTIN(F_LayerBackgroundIndex)
{
    Set(result, argc, args, "layer_background_index", [&](LayerBackgroundData* d) {
        d->imageIndex = WrapFloat(KVGF(args, 1), static_cast<float>(FrameCount(d->sprite)));
    });
}

BUILTIN(F_LayerBackgroundGetSprite)
{
    RValue_SetRefValue(result, REFTYPE_SPRITE, -1);
    if (!CountNamed(argc, 1, "layer_background_get_sprite")) return;
    if (LayerBackgroundData* d = FindData(args)) RValue_SetRefValue(result, REFTYPE_SPRITE, d->sprite);
}
BUILTIN(F_LayerBackgroundGetVisible) { Get(result, argc, args, "layer_background_get_visible", 1, [](LayerBackgroundData* d) { return d->visible ? 1.0 : 0.0; }); }
BUILTIN(F_LayerBackgroundGetHTiled) { Get(result, argc, args, "layer_background_get_htiled", 0, [](LayerBackgroundData* d) { return d->htiled ? 1.0 : 0.0; }); }
BUILTIN(F_LayerBackgroundGetVTiled) { Get(result, argc, args, "layer_background_get_vtiled", 0, [](LayerBackgroundData* d) { return d->vtiled ? 1.0 : 0.0; }); }
BUILTIN(F_LayerBackgroundGetStretch) { Get(result, argc, args, "layer_background_get_stretch", 0, [](LayerBackgroundData* d) { return d->stretch ? 1.0 : 0.0; }); }
BUILTIN(F_LayerBackgroundGetXScale) { Get(result, argc, args, "layer_background_get_xscale", 1, [](LayerBackgroundData* d) { return double(d->xscale); }); }
BUILTIN(F_LayerBackgroundGetYScale) { Get(result, argc, args, "layer_background_get_yscale", 1, [](LayerBackgroundData* d) { return double(d->yscale); }); }
BUILTIN(F_LayerBackgroundGetBlend) { Get(result, argc, args, "layer_background_get_blend", 0, [](LayerBackgroundData* d) { return double(d->blend); }); }
BUILTIN(F_LayerBackgroundGetAlpha) { Get(result, argc, args, "layer_background_get_alpha", 0, [](LayerBackgroundData* d) { return double(d->alpha); }); }
BUILTIN(F_LayerBackgroundGetIndex) { Get(result, argc, args, "layer_background_get_index", 0, [](LayerBackgroundData* d) { return double(d->imageIndex); }); }
BUILTIN(F_LayerBackgroundGetSpeed) { Get(result, argc, args, "layer_background_get_speed", 0, [](LayerBackgroundData* d) { return double(d->imageSpeed); }); }

}  // namespace

void LayerBackground_Register()
{
    Function_Add("layer_background_get_id", F_LayerBackgroundGetId, 1, true);
    Function_Add("layer_background_exists", F_LayerBackgroundExists, 2, true);
    Function_Add("layer_background_create", F_LayerBackgroundCreate, 2, true);
    Function_Add("layer_background_destroy", F_LayerBackgroundDestroy, 1, true);
    Function_Add("layer_background_visible", F_LayerBackgroundVisible, 2, true);
    Function_Add("layer_background_htiled", F_LayerBackgroundHTiled, 2, true);
    Function_Add("layer_background_vtiled", F_LayerBackgroundVTiled, 2, true);
    Function_Add("layer_background_xscale", F_LayerBackgroundXScale, 2, true);
    Function_Add("layer_background_yscale", F_LayerBackgroundYScale, 2, true);
    Function_Add("layer_background_stretch", F_LayerBackgroundStretch, 2, true);
    Function_Add("layer_background_blend", F_LayerBackgroundBlend, 2, true);
    Function_Add("layer_background_alpha", F_LayerBackgroundAlpha, 2, true);
    Function_Add("layer_background_index", F_LayerBackgroundIndex, 2, true);
    Function_Add("layer_background_speed", F_LayerBackgroundSpeed, 2, true);
    Function_Add("layer_background_sprite", F_LayerBackgroundSprite, 2, true);
    Function_Add("layer_background_change", F_LayerBackgroundSprite, 2, true);
    Function_Add("layer_background_get_visible", F_LayerBackgroundGetVisible, 1, true);
    Function_Add("layer_background_get_sprite", F_LayerBackgroundGetSprite, 1, true);
    Function_Add("layer_background_get_htiled", F_LayerBackgroundGetHTiled, 1, true);
    Function_Add("layer_background_get_vtiled", F_LayerBackgroundGetVTiled, 1, true);
    Function_Add("layer_background_get_xscale", F_LayerBackgroundGetXScale, 1, true);
    Function_Add("layer_background_get_yscale", F_LayerBackgroundGetYScale, 1, true);
    Function_Add("layer_background_get_stretch", F_LayerBackgroundGetStretch, 1, true);
    Function_Add("layer_background_get_blend", F_LayerBackgroundGetBlend, 1, true);
    Function_Add("layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1, true);
    Function_Add("layer_background_get_index", F_LayerBackgroundGetIndex, 1, true);
    Function_Add("layer_background_get_speed", F_LayerBackgroundGetSpeed, 1, true);
}
