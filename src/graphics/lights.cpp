#include "graphics/lights.h"

#include <cmath>
#include <cstring>

#include "graphics/render_state_ids.h"
#include "graphics/render_state_manager.h"
#include "graphics/state_manager.h"

namespace {

LightTable MakeStartTable()
{
    LightTable t{};
    t.ambient[3] = 1.0f;
    // Slot 0 starts red without alpha; an enabled but undefined slot 0 shows it.
    t.colour[0][0] = 1.0f;
    return t;
}

struct ScriptLights {
    ScriptLight lights[LIGHT_COUNT];
    uint32_t ambient;
    bool lighting;
};

ScriptLights MakeStartScriptLights()
{
    ScriptLights s{};
    s.ambient = 0xFF000000u;
    return s;
}

LightTable s_table = MakeStartTable();
ScriptLights s_script = MakeStartScriptLights();

bool ValidSlot(int32_t slot) { return static_cast<uint32_t>(slot) < static_cast<uint32_t>(LIGHT_COUNT); }

void UnpackColour(uint32_t colour, float out[4])
{
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>((colour >> (8 * i)) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

}  // namespace

// --- The light table ---

void Light_SetDirectional(int32_t slot, float x, float y, float z, uint32_t colour)
{
    if (!ValidSlot(slot)) return;
    StateManager_MarkDirty(STATE_GROUP_LIGHTS);
    s_table.kind[slot] = 0;
    UnpackColour(colour, s_table.colour[slot]);
    s_table.position[slot][0] = x;
    s_table.position[slot][1] = y;
    s_table.position[slot][2] = z;
}

void Light_SetPoint(int32_t slot, float x, float y, float z, float range, uint32_t colour)
{
    if (!ValidSlot(slot)) return;
    Light_SetDirectional(slot, x, y, z, colour);
    s_table.kind[slot] = 1;
    s_table.range[slot] = range;
}

void Light_SetEnabled(int32_t slot, bool enabled)
{
    if (!ValidSlot(slot)) return;
    StateManager_MarkDirty(STATE_GROUP_LIGHTS);
    s_table.enabled[slot] = enabled;
}

void Light_SetAmbient(uint32_t colour)
{
    StateManager_MarkDirty(STATE_GROUP_LIGHTS);
    UnpackColour(colour, s_table.ambient);
}

const LightTable& Light_Table() { return s_table; }

void LightTable_BuildConstants(float* out)
{
    static constexpr float kNeutral[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    std::memcpy(out, s_table.ambient, sizeof(s_table.ambient));
    float* arrays[2] = {out + 4, out + 4 + LIGHT_COUNT * 8};
    for (int32_t i = 0; i < LIGHT_COUNT; ++i) {
        for (float* array : arrays) std::memcpy(array + i * 8, kNeutral, sizeof(kNeutral));
        const int32_t kind = s_table.kind[i];
        if (!s_table.enabled[i] || kind < 0 || kind > 1) continue;
        float* entry = arrays[kind] + i * 8;
        std::memcpy(entry, s_table.position[i], 3 * sizeof(float));
        entry[3] = s_table.range[i];
        std::memcpy(entry + 4, s_table.colour[i], 4 * sizeof(float));
    }
}

// --- The scripts' lights ---

void DrawLight_DefineDirection(int32_t light, float dx, float dy, float dz, uint32_t colour)
{
    if (!ValidSlot(light)) return;
    // A zero direction has no unit length; it stays zero rather than NaN.
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length != 0.0f) {
        dx /= length;
        dy /= length;
        dz /= length;
    }
    ScriptLight& l = s_script.lights[light];
    l.kind = 0;
    l.direction[0] = -dx;
    l.direction[1] = -dy;
    l.direction[2] = -dz;
    l.direction[3] = 1.0f;
    std::memset(l.positionRange, 0, sizeof(l.positionRange));
    UnpackColour(colour, l.colour);
    Light_SetDirectional(light, dx, dy, dz, colour);
}

void DrawLight_DefinePoint(int32_t light, float x, float y, float z, float range, uint32_t colour)
{
    if (!ValidSlot(light)) return;
    ScriptLight& l = s_script.lights[light];
    l.kind = 1;
    std::memset(l.direction, 0, sizeof(l.direction));
    l.positionRange[0] = x;
    l.positionRange[1] = y;
    l.positionRange[2] = z;
    l.positionRange[3] = range;
    UnpackColour(colour, l.colour);
    Light_SetPoint(light, x, y, z, range, colour & 0xFFFFFFu);
}

void DrawLight_Enable(int32_t light, bool enabled)
{
    if (!ValidSlot(light)) return;
    s_script.lights[light].enabled = enabled ? 1.0f : 0.0f;
    Light_SetEnabled(light, enabled);
}

void DrawLight_DefineAmbient(uint32_t colour)
{
    s_script.ambient = colour;
    Light_SetAmbient(colour);
}

uint32_t DrawLight_GetAmbient() { return s_script.ambient; }

const ScriptLight& DrawLight_Get(int32_t light) { return s_script.lights[ValidSlot(light) ? light : 0]; }

uint32_t DrawLight_PackedColour(const ScriptLight& light)
{
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) packed |= (static_cast<uint32_t>(light.colour[i] * 255.0f) & 0xFF) << (8 * i);
    return packed;
}

void DrawLight_SetLighting(bool on)
{
    s_script.lighting = on;
    GR_SetLightingEnable(on ? 1 : 0);
}

bool DrawLight_Lighting() { return s_script.lighting; }

void Lights_Reset()
{
    s_table = MakeStartTable();
    s_script = MakeStartScriptLights();
}
