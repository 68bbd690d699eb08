#include "graphics/light_builtins.h"

#include "data/arrays/array_functions.h"
#include "data/types/padded_args.h"
#include "graphics/lights.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"

namespace {

// A colour as its 32 bits, whether given as a signed or an unsigned number.
uint32_t Colour(RValue* args, int n) { return static_cast<uint32_t>(KVGI64(args, n)); }

// The light index of the three defining built-ins; false (after raising)
// outside 0..7.
bool LightIndex(RValue* args, int32_t* light)
{
    *light = KVGI32(args, 0);
    if (*light >= 0 && *light < LIGHT_COUNT) return true;
    Error_Raise("Light index out of range - must be between 0 and 7 (inclusive)");
    return false;
}

}  // namespace

BUILTIN(F_DrawLightDefineAmbient)
{
    PaddedArgs<1> padded(argc, args);
    DrawLight_DefineAmbient(Colour(padded.get(), 0));
}

BUILTIN(F_DrawLightDefineDirection)
{
    PaddedArgs<5> padded(argc, args);
    int32_t light;
    if (!LightIndex(padded.get(), &light)) return;
    const float dx = KVGF(padded.get(), 1);
    const float dy = KVGF(padded.get(), 2);
    const float dz = KVGF(padded.get(), 3);
    DrawLight_DefineDirection(light, dx, dy, dz, Colour(padded.get(), 4));
}

BUILTIN(F_DrawLightDefinePoint)
{
    PaddedArgs<6> padded(argc, args);
    int32_t light;
    if (!LightIndex(padded.get(), &light)) return;
    const float x = KVGF(padded.get(), 1);
    const float y = KVGF(padded.get(), 2);
    const float z = KVGF(padded.get(), 3);
    const float range = KVGF(padded.get(), 4);
    DrawLight_DefinePoint(light, x, y, z, range, Colour(padded.get(), 5));
}

BUILTIN(F_DrawLightEnable)
{
    PaddedArgs<2> padded(argc, args);
    int32_t light;
    if (!LightIndex(padded.get(), &light)) return;
    DrawLight_Enable(light, KVGB(padded.get(), 1));
}

BUILTIN(F_DrawSetLighting)
{
    PaddedArgs<1> padded(argc, args);
    DrawLight_SetLighting(KVGB(padded.get(), 0));
}

BUILTIN(F_DrawLightGetAmbient) { RValue_SetReal(result, static_cast<double>(DrawLight_GetAmbient())); }

BUILTIN(F_DrawLightGet)
{
    if (argc != 1) {
        Error_Raise("draw_light_get() - wrong number of arguments - should take light index");
        return;
    }
    const int32_t light = KVGI32(args, 0);
    if (light < 0 || light >= LIGHT_COUNT) {
        Error_Raise("draw_light_get() - light index out of range");
        return;
    }
    const ScriptLight& l = DrawLight_Get(light);
    double values[7] = {l.enabled, static_cast<double>(l.kind)};
    if (l.kind == 0) {
        // The stored direction is reversed; give back the one defined.
        for (int i = 0; i < 3; ++i) values[2 + i] = -l.direction[i];
        values[5] = 1.0;
    } else {
        for (int i = 0; i < 4; ++i) values[2 + i] = l.positionRange[i];
    }
    values[6] = static_cast<double>(DrawLight_PackedColour(l));
    RValueArray* array = Array_NewValue(result, 7);
    for (int i = 0; i < 7; ++i) RValue_SetReal(Array_ElementAt(array, i), values[i]);
}

BUILTIN(F_DrawGetLighting) { RValue_SetReal(result, DrawLight_Lighting() ? 1.0 : 0.0); }
