// The signed-distance-field shaders of text: three shaders of the game data
// (plain, with effects, and the blurred drop shadow), set up around each
// pass of SDF text with the font's thresholds and colours.
#include <algorithm>

#include "assets/fonts/font.h"
#include "assets/fonts/text_draw.h"
#include "assets/texture_pages.h"
#include "graphics/render_state_ids.h"
#include "graphics/render_state_manager.h"
#include "graphics/shaders/shader_assets.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/vertex_builder.h"
#include "runtime/console.h"
#include "runtime/object_base.h"
#include "runtime/rvalue.h"

namespace {

enum Kind { KIND_PLAIN = 0, KIND_EFFECT = 1, KIND_BLUR = 2, KIND_COUNT = 3 };

enum Uniform {
    U_DIST_UV,
    U_DRAW_GLOW,
    U_GLOW_MINMAX,
    U_GLOW_COL,
    U_DRAW_OUTLINE,
    U_OUTLINE_THRESH,
    U_OUTLINE_COL,
    U_CORE_THRESH,
    U_CORE_COL,
    U_BLUR_MINMAX,
    U_BLUR_COL,
    U_COUNT
};

constexpr const char* kShaderNames[KIND_COUNT] = {"__kv_sdf_shader", "__kv_sdf_effect_shader",
                                                   "__kv_sdf_blur_shader"};
constexpr const char* kUniformNames[U_COUNT] = {
    "bk_SDF_Dist_UV",     "bk_SDF_DrawGlow",       "bk_SDF_Glow_MinMax", "bk_SDF_Glow_Col",
    "bk_SDF_DrawOutline", "bk_SDF_Outline_Thresh", "bk_SDF_Outline_Col", "bk_SDF_Core_Thresh",
    "bk_SDF_Core_Col",    "bk_SDF_Blur_MinMax",    "bk_SDF_Blur_Col"};

struct SDFState {
    ShaderAsset* shaders[KIND_COUNT] = {};
    int32_t uniforms[KIND_COUNT][U_COUNT] = {};
    int32_t active = -1;
    uint32_t savedFilters[2] = {};
    int32_t savedStage = 0;
};

SDFState& State()
{
    static SDFState state;
    return state;
}

// Sets a float, vec2 or vec4 uniform (count components).
void SetF(int32_t handle, int32_t count, float a, float b = 0, float c = 0, float d = 0)
{
    if (handle < 0) return;
    const float values[4] = {a, b, c, d};
    GR_Shader_SetUniformF(handle, count, values);
}

void SetColour(int32_t handle, uint32_t colour, float alpha)
{
    SetF(handle, 4, static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
         static_cast<float>((colour >> 16) & 0xFF) / 255.0f, alpha);
}

}  // namespace

int32_t Font_ActiveSDFKind() { return State().active; }

void Font_InitSDFShaders()
{
    SDFState& s = State();
    for (int k = 0; k < KIND_COUNT; ++k) {
        s.shaders[k] = Shader_Lookup(Shader_FindByName(kShaderNames[k]));
        for (int u = 0; u < U_COUNT; ++u)
            s.uniforms[k][u] = s.shaders[k] != nullptr ? GR_Shader_FindUniform(s.shaders[k], kUniformNames[u]) : -1;
    }
    s.active = -1;
}

bool Font_NeedsShadowPass(const CFontBK* font, const FontEffects* effects)
{
    if (font == nullptr || Shader_GetAppliedAsset() != nullptr || Shader_GetPending() != nullptr ||
        !font->m_sdfEnabled)
        return false;
    const FontEffects& fx = effects != nullptr ? *effects : font->m_effects;
    return fx.enabled && fx.dropShadowEnabled;
}

void Font_BeginSDFShader(CFontBK* font, bool shadowPass, const FontEffects* effects)
{
    SDFState& s = State();
    const TextureRecord* record = GR_Texture_GetRecord(font->TextureIndex());
    if (record == nullptr || record->deviceWidth == 0 || record->deviceHeight == 0) return;
    const auto W = static_cast<float>(record->deviceWidth), H = static_cast<float>(record->deviceHeight);
    if (font->IsFreeTypeFont() && font->m_sdfSpread != Font_CurrentSpread()) Font_SetFreeTypeSpread(font);
    const FontEffects& fx = effects != nullptr ? *effects : font->m_effects;
    if (Shader_GetAppliedAsset() != nullptr || Shader_GetPending() != nullptr) return;
    const int kind = !fx.enabled ? KIND_PLAIN : (shadowPass && fx.dropShadowEnabled ? KIND_BLUR : KIND_EFFECT);
    if (s.shaders[kind] == nullptr || s.active >= 0) return;
    Shader_SetCurrent(s.shaders[kind]);
    GR_Shader_Reset();
    const float spread = static_cast<float>(std::max(1, font->m_sdfSpread));
    const float k = 0.4f / spread;
    const float q = 1.0f / (2.0f * spread);
    auto thr = [q](float v) { return std::clamp(0.5f - v * q, 0.001f, 0.9999f); };
    const int32_t* u = s.uniforms[kind];
    if (kind == KIND_PLAIN) {
        SetF(u[U_DIST_UV], 2, W * k, H * k);
    } else if (kind == KIND_EFFECT) {
        SetF(u[U_DIST_UV], 2, W * k, H * k);
        SetF(u[U_DRAW_GLOW], 1, fx.glowEnabled ? 1.0f : 0.0f);
        SetF(u[U_GLOW_MINMAX], 2, thr(fx.thickness + fx.glowEnd), thr(fx.thickness + fx.glowStart));
        SetColour(u[U_GLOW_COL], fx.glowColour, fx.glowAlpha);
        SetF(u[U_DRAW_OUTLINE], 1, fx.outlineEnabled ? 1.0f : 0.0f);
        SetF(u[U_OUTLINE_THRESH], 1, thr(fx.thickness + fx.outlineDistance));
        SetColour(u[U_OUTLINE_COL], fx.outlineColour, fx.outlineAlpha);
        SetF(u[U_CORE_THRESH], 1, thr(fx.thickness));
        SetColour(u[U_CORE_COL], fx.coreColour, fx.coreAlpha);
    } else {
        const float h = fx.dropShadowSoftness * 0.5f;
        SetF(u[U_BLUR_MINMAX], 2, thr(fx.thickness + h), 0.5f - (fx.thickness - h) * q);
        SetColour(u[U_BLUR_COL], fx.dropShadowColour, fx.dropShadowAlpha);
    }
    const int32_t stage = std::max(0, Shader_BaseTextureStage());
    s.savedStage = stage;
    s.savedFilters[0] = RenderStateManager::GetSamplerState(stage, SS_MAGFILTER);
    s.savedFilters[1] = RenderStateManager::GetSamplerState(stage, SS_MINFILTER);
    RenderStateManager::SetSamplerState(stage, SS_MAGFILTER, 1);
    RenderStateManager::SetSamplerState(stage, SS_MINFILTER, 1);
    s.active = kind;
}

void Font_EndSDFShader()
{
    SDFState& s = State();
    if (s.active < 0) return;
    RenderStateManager::SetSamplerState(s.savedStage, SS_MAGFILTER, s.savedFilters[0]);
    RenderStateManager::SetSamplerState(s.savedStage, SS_MINFILTER, s.savedFilters[1]);
    Shader_SetCurrent(nullptr);
    GR_Shader_Reset();
    s.active = -1;
}

// --- Effect parameters from a script struct ---

namespace {

const RValue* Member(KVObjectBase* object, const char* name)
{
    return Struct_HasMember(object, name) ? Struct_FindMember(object, name) : nullptr;
}

void ReadFloat(KVObjectBase* object, const char* name, float* field, float low, float high)
{
    if (const RValue* v = Member(object, name))
        *field = std::clamp(static_cast<float>(RValue_ToRealGeneral(v)), low, high);
}

void ReadFloatAny(KVObjectBase* object, const char* name, float* field)
{
    if (const RValue* v = Member(object, name)) *field = static_cast<float>(RValue_ToRealGeneral(v));
}

void ReadColour(KVObjectBase* object, const char* british, const char* american, uint32_t* field)
{
    const RValue* v = Member(object, british);
    if (v == nullptr) v = Member(object, american);
    if (v != nullptr) *field = static_cast<uint32_t>(RValue_ToInt64(v));
}

void ReadFlag(KVObjectBase* object, const char* name, bool* field)
{
    if (const RValue* v = Member(object, name)) *field = RValue_ToBoolGeneral(v);
}

}  // namespace

void Font_SetEffects(FontEffects* fx, KVObjectBase* object)
{
    if (object == nullptr) return;
    ReadFloat(object, "thickness", &fx->thickness, -32, 32);
    ReadColour(object, "coreColour", "coreColor", &fx->coreColour);
    ReadFloat(object, "coreAlpha", &fx->coreAlpha, 0, 1);
    ReadFlag(object, "glowEnable", &fx->glowEnabled);
    ReadFloat(object, "glowStart", &fx->glowStart, 0, 64);
    ReadFloat(object, "glowEnd", &fx->glowEnd, 0, 64);
    ReadColour(object, "glowColour", "glowColor", &fx->glowColour);
    ReadFloat(object, "glowAlpha", &fx->glowAlpha, 0, 1);
    ReadFlag(object, "outlineEnable", &fx->outlineEnabled);
    ReadFloat(object, "outlineDistance", &fx->outlineDistance, 0, 64);
    ReadColour(object, "outlineColour", "outlineColor", &fx->outlineColour);
    ReadFloat(object, "outlineAlpha", &fx->outlineAlpha, 0, 1);
    ReadFlag(object, "dropShadowEnable", &fx->dropShadowEnabled);
    ReadFloat(object, "dropShadowSoftness", &fx->dropShadowSoftness, 0, 64);
    ReadFloatAny(object, "dropShadowOffsetX", &fx->dropShadowOffsetX);
    ReadFloatAny(object, "dropShadowOffsetY", &fx->dropShadowOffsetY);
    ReadColour(object, "dropShadowColour", "dropShadowColor", &fx->dropShadowColour);
    ReadFloat(object, "dropShadowAlpha", &fx->dropShadowAlpha, 0, 1);
}

void Font_GetEffects(const FontEffects& fx, KVObjectBase* object)
{
    if (object == nullptr) return;
    auto real = [object](const char* name, double value) { Struct_SetReal(object, name, value, 0); };
    auto flag = [object](const char* name, bool value) { Struct_SetBool(object, name, value ? 1 : 0, 0); };
    real("thickness", fx.thickness);
    real("coreColour", fx.coreColour);
    real("coreAlpha", fx.coreAlpha);
    flag("glowEnable", fx.glowEnabled);
    real("glowStart", fx.glowStart);
    real("glowEnd", fx.glowEnd);
    real("glowColour", fx.glowColour);
    real("glowAlpha", fx.glowAlpha);
    flag("outlineEnable", fx.outlineEnabled);
    real("outlineDistance", fx.outlineDistance);
    real("outlineColour", fx.outlineColour);
    real("outlineAlpha", fx.outlineAlpha);
    flag("dropShadowEnable", fx.dropShadowEnabled);
    real("dropShadowSoftness", fx.dropShadowSoftness);
    real("dropShadowOffsetX", fx.dropShadowOffsetX);
    real("dropShadowOffsetY", fx.dropShadowOffsetY);
    real("dropShadowColour", fx.dropShadowColour);
    real("dropShadowAlpha", fx.dropShadowAlpha);
}
