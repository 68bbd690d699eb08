// The layer_particle_ built-ins: the placement of particle-system elements,
// found and changed by scripts (the particle system built-ins make and end
// the elements).
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "world/layers/layer_builtin_common.h"
#include "world/layers/layer_sequences.h"

namespace {

using namespace LayerBuiltin;
using Particle = CLayerParticleElement;

Particle* Find(RValue* args) { return FindKind<Particle>(TargetRoom(), KVGI32(args, 0), LAYER_ELEMENT_PARTICLE); }

template <class F>
void Set(RValue* result, int argc, RValue* args, const char* name, F f)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, name)) return;
    if (Particle* e = Find(args)) f(e);
}

template <class F>
void Get(RValue* result, int argc, RValue* args, const char* name, double missing, F f)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, name)) return;
    RValue_SetReal(result, missing);
    if (Particle* e = Find(args)) RValue_SetReal(result, f(e));
}

BUILTIN(F_LayerParticleX) { Set(result, argc, args, "layer_particle_x", [&](Particle* e) { e->x = KVGF(args, 1); }); }
BUILTIN(F_LayerParticleY) { Set(result, argc, args, "layer_particle_y", [&](Particle* e) { e->y = KVGF(args, 1); }); }
BUILTIN(F_LayerParticleXScale) { Set(result, argc, args, "layer_particle_xscale", [&](Particle* e) { e->xscale = KVGF(args, 1); }); }
BUILTIN(F_LayerParticleYScale) { Set(result, argc, args, "layer_particle_yscale", [&](Particle* e) { e->yscale = KVGF(args, 1); }); }
BUILTIN(F_LayerParticleAngle) { Set(result, argc, args, "layer_particle_angle", [&](Particle* e) { e->angle = KVGF(args, 1); }); }
BUILTIN(F_LayerParticleBlend)
{
    Set(result, argc, args, "layer_particle_blend", [&](Particle* e) { e->blend = static_cast<uint32_t>(KVGI32(args, 1)); });
}
BUILTIN(F_LayerParticleAlpha) { Set(result, argc, args, "layer_particle_alpha", [&](Particle* e) { e->alpha = KVGF(args, 1); }); }

BUILTIN(F_LayerParticleGetX) { Get(result, argc, args, "layer_particle_get_x", 0, [](Particle* e) { return double(e->x); }); }
BUILTIN(F_LayerParticleGetY) { Get(result, argc, args, "layer_particle_get_y", 0, [](Particle* e) { return double(e->y); }); }
BUILTIN(F_LayerParticleGetXScale) { Get(result, argc, args, "layer_particle_get_xscale", 1, [](Particle* e) { return double(e->xscale); }); }
BUILTIN(F_LayerParticleGetYScale) { Get(result, argc, args, "layer_particle_get_yscale", 1, [](Particle* e) { return double(e->yscale); }); }
BUILTIN(F_LayerParticleGetAngle) { Get(result, argc, args, "layer_particle_get_angle", 0, [](Particle* e) { return double(e->angle); }); }
BUILTIN(F_LayerParticleGetBlend) { Get(result, argc, args, "layer_particle_get_blend", 0, [](Particle* e) { return double(e->blend); }); }
BUILTIN(F_LayerParticleGetAlpha) { Get(result, argc, args, "layer_particle_get_alpha", 0, [](Particle* e) { return double(e->alpha); }); }

BUILTIN(F_LayerParticleGetId)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 2, "layer_particle_get_id")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer != nullptr) RValue_SetReal(result, FindNamedOfKind(layer, KVGS(args, 1), LAYER_ELEMENT_PARTICLE));
}

// The instance id even when its system has ended.
BUILTIN(F_LayerParticleGetInstance)
{
    RValue_SetRefValue(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, -1);
    if (!CountNamed(argc, 1, "layer_particle_get_instance")) return;
    if (Particle* e = Find(args)) RValue_SetRefValue(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, e->systemId);
}

// The asset the running system was made from; an ended system has none.
BUILTIN(F_LayerParticleGetSystem)
{
    RValue_SetRefValue(result, REFTYPE_PARTICLE_SYSTEM_RESOURCE, -1);
    if (!CountNamed(argc, 1, "layer_particle_get_system")) return;
    Particle* e = Find(args);
    if (e == nullptr || e->systemId == -1) return;
    const int32_t asset = Layer_RunningParticleSystemAsset(e->systemId);
    if (asset != LAYER_NO_PARTICLE_SYSTEM) RValue_SetRefValue(result, REFTYPE_PARTICLE_SYSTEM_RESOURCE, asset);
}

}  // namespace

void LayerParticle_Register()
{
    Function_Add("layer_particle_xscale", F_LayerParticleXScale, 2, true);
    Function_Add("layer_particle_yscale", F_LayerParticleYScale, 2, true);
    Function_Add("layer_particle_angle", F_LayerParticleAngle, 2, true);
    Function_Add("layer_particle_blend", F_LayerParticleBlend, 2, true);
    Function_Add("layer_particle_alpha", F_LayerParticleAlpha, 2, true);
    Function_Add("layer_particle_x", F_LayerParticleX, 2, true);
    Function_Add("layer_particle_y", F_LayerParticleY, 2, true);
    Function_Add("layer_particle_get_id", F_LayerParticleGetId, 2, true);
    Function_Add("layer_particle_get_instance", F_LayerParticleGetInstance, 1, true);
    Function_Add("layer_particle_get_system", F_LayerParticleGetSystem, 1, true);
    Function_Add("layer_particle_get_xscale", F_LayerParticleGetXScale, 1, true);
    Function_Add("layer_particle_get_yscale", F_LayerParticleGetYScale, 1, true);
    Function_Add("layer_particle_get_angle", F_LayerParticleGetAngle, 1, true);
    Function_Add("layer_particle_get_blend", F_LayerParticleGetBlend, 1, true);
    Function_Add("layer_particle_get_alpha", F_LayerParticleGetAlpha, 1, true);
    Function_Add("layer_particle_get_x", F_LayerParticleGetX, 1, true);
    Function_Add("layer_particle_get_y", F_LayerParticleGetY, 1, true);
}
