// The fixed-function lights: the light table the shaders receive (an ambient
// colour and eight slots, written only through the Light_Set* setters, each
// of which raises the lighting group of the state word), and the scripts'
// own record of what they defined, from which draw_light_get answers.
#pragma once

#include <cstdint>

constexpr int32_t LIGHT_COUNT = 8;

// --- The light table ---

struct LightTable {
    float ambient[4];
    float colour[LIGHT_COUNT][4];
    float position[LIGHT_COUNT][3];  // a point light's position or a directional light's direction
    float range[LIGHT_COUNT];
    int32_t kind[LIGHT_COUNT];  // 0 directional, 1 point
    bool enabled[LIGHT_COUNT];
};

// Colours are packed 0xBBGGRR (higher bits ignored), stored as bytes / 255
// with alpha 1. A slot outside 0..7 leaves everything as it was.
void Light_SetDirectional(int32_t slot, float x, float y, float z, uint32_t colour);
void Light_SetPoint(int32_t slot, float x, float y, float z, float range, uint32_t colour);
void Light_SetEnabled(int32_t slot, bool enabled);
void Light_SetAmbient(uint32_t colour);
const LightTable& Light_Table();

// The lighting constants of the built-in shaders: the ambient colour, then 8
// directional and 8 point entries of (x, y, z, range, r, g, b, a). An enabled
// slot fills entry i of its kind's array; every other entry is
// (0, 1, 0, 1, 0, 0, 0, 0). 132 floats (528 bytes).
constexpr int32_t LIGHT_CONSTANT_FLOATS = 4 + 2 * LIGHT_COUNT * 8;
void LightTable_BuildConstants(float* out);

// --- The scripts' lights ---

struct ScriptLight {
    int32_t kind;  // 0 directional, 1 point
    float enabled;  // 0 or 1
    float direction[4];  // directional: the unit direction reversed, w 1
    float positionRange[4];  // point: x, y, z, range
    float colour[4];  // bytes / 255, alpha 1
};

// Each takes a light index 0..7 (checked by the caller) and passes the
// setting on to the table.
void DrawLight_DefineDirection(int32_t light, float dx, float dy, float dz, uint32_t colour);
void DrawLight_DefinePoint(int32_t light, float x, float y, float z, float range, uint32_t colour);
void DrawLight_Enable(int32_t light, bool enabled);
void DrawLight_DefineAmbient(uint32_t colour);
uint32_t DrawLight_GetAmbient();
const ScriptLight& DrawLight_Get(int32_t light);
// The colour rebuilt from the stored floats: r | g << 8 | b << 16 | a << 24.
uint32_t DrawLight_PackedColour(const ScriptLight& light);
// The lighting switch; also render state 21.
void DrawLight_SetLighting(bool on);
bool DrawLight_Lighting();

// Table and scripts' lights back to their start values.
void Lights_Reset();
