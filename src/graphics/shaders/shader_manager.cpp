#include "graphics/shaders/shader_manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "graphics/display_device.h"
#include "graphics/graphics_seams.h"
#include "graphics/lights.h"
#include "graphics/matrices.h"
#include "graphics/render_state_block.h"
#include "graphics/render_state_ids.h"
#include "graphics/shaders/shader_assets.h"
#include "graphics/vertex/vertex_format.h"
#include "graphics/vertex_builder.h"
#include "runtime/console.h"
#include "runtime/error.h"

namespace {

std::vector<GPUShader> s_shaders;
ShaderAsset* s_pending = nullptr;
ShaderAsset* s_applied = nullptr;
bool s_changed = false;
int32_t s_baseStage = 0;

constexpr const char* kUsageNames[] = {"POSITION", "COLOR",    "NORMAL",     "TEXCOORD",  "BLENDWEIGHT", "BLENDINDICES",
                                       "PSIZE",    "TANGENT",  "BINORMAL",   "TESSFACTOR", "POSITIONT",  "FOG"};

bool SameIgnoringCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) return false;
    return true;
}

// Tables and inputs from the program's description.
void BuildTables(GPUShader& shader)
{
    shader.samplers.clear();
    shader.uniforms.clear();
    shader.inputs.clear();
    for (const GfxSamplerInfo& s : shader.info.samplers) shader.samplers.push_back({s.name, s.unit, 1});
    for (const GfxUniformInfo& u : shader.info.uniforms)
        shader.uniforms.push_back({u.name, 0, u.offset, u.size, u.classCode, u.columns, u.rows, u.elements});
    for (const GfxAttributeInfo& a : shader.info.attributes) {
        ShaderInput input;
        input.usage = Shader_UsageOfSemantic(a.name, &input.semanticIndex);
        input.location = a.location;
        shader.inputs.push_back(input);
    }
    shader.cpu.resize(static_cast<size_t>(shader.info.uniformBytes));
    shader.dirty = true;
}

GPUShader* AppliedShader()
{
    if (s_applied == nullptr || s_applied->gpuIndex < 0) return nullptr;
    return GPUShader_Get(s_applied->gpuIndex);
}

// Layout elements of a built-in format by usage: components, type, offset.
bool BuiltinElement(uint32_t format, int32_t usage, GfxVertexElement* e)
{
    switch (format) {
    case VERTEX_FORMAT_POS_COLOUR:
        if (usage == 1) *e = {0, 3, GFX_ELEMENT_FLOAT, 0};
        else if (usage == 2) *e = {0, 4, GFX_ELEMENT_UNORM8, 12};
        else return false;
        return true;
    case VERTEX_FORMAT_TEX_COLOUR_POS:
        if (usage == 1) *e = {0, 3, GFX_ELEMENT_FLOAT, 12};
        else if (usage == 2) *e = {0, 4, GFX_ELEMENT_UNORM8, 8};
        else if (usage == 4) *e = {0, 2, GFX_ELEMENT_FLOAT, 0};
        else return false;
        return true;
    case VERTEX_FORMAT_POS_NORM_COLOUR_TEX:
        if (usage == 1) *e = {0, 3, GFX_ELEMENT_FLOAT, 0};
        else if (usage == 3) *e = {0, 3, GFX_ELEMENT_FLOAT, 12};
        else if (usage == 2) *e = {0, 4, GFX_ELEMENT_UNORM8, 24};
        else if (usage == 4) *e = {0, 2, GFX_ELEMENT_FLOAT, 28};
        else return false;
        return true;
    default: return false;
    }
}

GfxLayoutId MakeLayout(const GPUShader& shader, uint32_t format)
{
    std::vector<GfxVertexElement> elements;
    bool missing = false;
    const VertexFormat* user = (format & VERTEX_FORMAT_USER_BIT) ? VertexFormat_Find(format) : nullptr;
    for (const ShaderInput& input : shader.inputs) {
        GfxVertexElement e{};
        bool found = false;
        if (user != nullptr) {
            for (const VertexInputElement& in : user->inputElements) {
                if (static_cast<int32_t>(in.usage) != input.usage ||
                    static_cast<int32_t>(in.semanticIndex) != input.semanticIndex)
                    continue;
                // The element's own type: bytes come normalised for colours.
                uint32_t type = VERTEX_TYPE_FLOAT4;
                for (const VertexFormatElement& fe : user->elements)
                    if (fe.offset == in.offset) type = fe.type;
                const bool bytes = type == VERTEX_TYPE_COLOUR || type == VERTEX_TYPE_UBYTE4;
                e = {0, bytes ? 4 : static_cast<int32_t>(VertexFormat_ElementComponents(type)),
                     type == VERTEX_TYPE_COLOUR ? GFX_ELEMENT_UNORM8 : bytes ? GFX_ELEMENT_UINT8 : GFX_ELEMENT_FLOAT,
                     static_cast<int32_t>(in.offset)};
                found = true;
                break;
            }
        } else {
            found = BuiltinElement(format, input.usage, &e);
        }
        if (!found || input.location < 0) {
            missing = true;
            continue;
        }
        e.location = input.location;
        elements.push_back(e);
    }
    if (elements.empty()) return 0;
    // GL would feed a missing input (0, 0, 0, 1); the shader was written for
    // a format that has it, so the pair is refused.
    GfxLayoutId layout = missing ? 0 : GfxLayout_Create(elements.data(), static_cast<int32_t>(elements.size()));
    if (layout == 0)
        g_pDebugConsole->Output(
            "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
    return layout;
}

void ReleaseObjects(GPUShader& shader)
{
    GfxProgram_Destroy(shader.program);
    shader.program = 0;
    for (const GPUShader::LayoutEntry& entry : shader.layouts) GfxLayout_Destroy(entry.layout);
    shader.layouts.clear();
    shader.lastHit = -1;
    shader.samplers.clear();
    shader.uniforms.clear();
    shader.inputs.clear();
}

void SendMatrices(const float* matrices)
{
    if (s_applied == nullptr || s_applied->builtins[BK_MATRICES] < 0) return;
    GR_Shader_SetUniformMatrices(s_applied->builtins[BK_MATRICES], 5, matrices);
}

float RenderFloat(int32_t id)
{
    float f;
    std::memcpy(&f, &RenderState_Block().render[id], 4);
    return f;
}

void ColourBytes(uint32_t colour, float out[4])
{
    for (int32_t i = 0; i < 4; ++i) out[i] = static_cast<float>((colour >> (8 * i)) & 0xFF) / 255.0f;
}

void SendBuiltins(const ShaderAsset& a)
{
    auto handle = [&](int32_t which) { return a.builtins[which]; };
    if (handle(BK_MATRICES) >= 0) {
        float m[80];
        for (int32_t k = 0; k < 5; ++k) GR_Matrix_Get(k, m + 16 * k);
        GR_Shader_SetUniformMatrices(handle(BK_MATRICES), 5, m);
    }
    float ambient[4];
    ColourBytes(DrawLight_GetAmbient(), ambient);
    if (handle(BK_AMBIENT_COLOUR) >= 0) GR_Shader_SetUniformFArray(handle(BK_AMBIENT_COLOUR), 4, ambient);
    const LightTable& lights = Light_Table();
    float direction[32] = {}, colour[32] = {}, posRange[32] = {};
    for (int32_t i = 0; i < LIGHT_COUNT; ++i) {
        const float enabled = lights.enabled[i] ? 1.0f : 0.0f;
        if (lights.kind[i] == 0) {
            for (int32_t c = 0; c < 3; ++c) direction[4 * i + c] = lights.position[i][c];
            direction[4 * i + 3] = enabled;
        } else {
            for (int32_t c = 0; c < 3; ++c) posRange[4 * i + c] = lights.position[i][c];
            posRange[4 * i + 3] = lights.range[i] * enabled;
        }
        for (int32_t c = 0; c < 4; ++c) colour[4 * i + c] = lights.colour[i][c];
    }
    if (handle(BK_LIGHTS_DIRECTION) >= 0) GR_Shader_SetUniformFArray(handle(BK_LIGHTS_DIRECTION), 32, direction);
    if (handle(BK_LIGHTS_COLOUR) >= 0) GR_Shader_SetUniformFArray(handle(BK_LIGHTS_COLOUR), 32, colour);
    if (handle(BK_LIGHTS_POSRANGE) >= 0) GR_Shader_SetUniformFArray(handle(BK_LIGHTS_POSRANGE), 32, posRange);
    const uint32_t* rs = RenderState_Block().render;
    auto setInt = [&](int32_t which, double value) {
        const double v[4] = {value, 0, 0, 0};
        if (handle(which) >= 0) GR_Shader_SetUniformI(handle(which), 1, v);
    };
    auto setFloat = [&](int32_t which, float value) {
        const float v[4] = {value, 0, 0, 0};
        if (handle(which) >= 0) GR_Shader_SetUniformF(handle(which), 1, v);
    };
    setInt(BK_LIGHTING_ENABLED, DrawLight_Lighting() ? 1 : 0);
    setInt(BK_VS_FOG_ENABLED, rs[RS_FOGENABLE] != 0);
    setInt(BK_PS_FOG_ENABLED, rs[RS_FOGENABLE] != 0);
    const float fogStart = RenderFloat(RS_FOGSTART);
    const float range = RenderFloat(RS_FOGEND) - fogStart;
    setFloat(BK_FOG_START, fogStart);
    setFloat(BK_RCP_FOG_RANGE, range > 0.0f ? 1.0f / range : 1.0f);
    float fog[4];
    ColourBytes(rs[RS_FOGCOLOR], fog);
    if (handle(BK_FOG_COLOUR) >= 0) GR_Shader_SetUniformF(handle(BK_FOG_COLOUR), 4, fog);
    setInt(BK_ALPHA_TEST_ENABLED, rs[RS_ALPHATESTENABLE]);
    setFloat(BK_ALPHA_REF_VALUE, static_cast<float>(rs[RS_ALPHATESTREF]) / 255.0f);
}

}  // namespace

int32_t Shader_UsageOfSemantic(const std::string& name, int32_t* semanticIndex)
{
    size_t end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
    const std::string base = name.substr(0, end);
    *semanticIndex = end < name.size() ? std::atoi(name.c_str() + end) : 0;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kUsageNames)); ++i)
        if (SameIgnoringCase(base, kUsageNames[i])) return i + 1;
    return 4;
}

int32_t GR_Shader_Create(const char* vertexSource, const char* fragmentSource, int32_t* failingStage,
                         std::string* log)
{
    GPUShader shader;
    shader.vertexSource = vertexSource;
    shader.fragmentSource = fragmentSource;
    if (!Graphics_DeviceExists()) {
        // Built when a device comes (GR_Shader_RecreateAll); until then the
        // shader has no uniforms and draws nothing.
        s_shaders.push_back(std::move(shader));
        return static_cast<int32_t>(s_shaders.size()) - 1;
    }
    shader.program = GfxProgram_CreateUser(vertexSource, fragmentSource, &shader.info, failingStage, log);
    if (shader.program == 0) return -1;
    BuildTables(shader);
    s_shaders.push_back(std::move(shader));
    return static_cast<int32_t>(s_shaders.size()) - 1;
}

GPUShader* GPUShader_Get(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_shaders.size())) return nullptr;
    return &s_shaders[static_cast<size_t>(index)];
}

int32_t GPUShader_Count() { return static_cast<int32_t>(s_shaders.size()); }

bool Shader_Compile(ShaderAsset* asset)
{
    asset->gpuIndex = -1;
    if (asset->hasGlsl) {
        int32_t stage = 0;
        std::string log;
        asset->gpuIndex = GR_Shader_Create(asset->vertexGlsl.c_str(), asset->fragmentGlsl.c_str(), &stage, &log);
        if (asset->gpuIndex >= 0) return true;
        asset->hasCompileText = true;
        asset->compileText = log;
        asset->failingStage = static_cast<uint8_t>(stage);
        return false;
    }
    if (asset->vertexField != 0 && asset->pixelField != 0) {
        // Compiled stage blobs are for another device; GL cannot run them.
        asset->hasCompileText = true;
        asset->compileText = "Vertex shader not compatible with this device";
        asset->failingStage = 0;
        return false;
    }
    if (asset->vertexField != 0 || asset->pixelField != 0) {
        asset->hasCompileText = true;
        asset->compileText = asset->vertexField != 0 ? asset->vertexText : asset->pixelText;
        asset->failingStage = asset->vertexField != 0 ? 0 : 1;
    }
    return false;
}

void Shader_Prepare(ShaderAsset* asset)
{
    Shader_Compile(asset);
    if (asset->gpuIndex < 0) return;
    static constexpr const char* kNames[BK_UNIFORM_COUNT] = {
        "bk_Matrices",       "bk_Lights_Direction", "bk_Lights_PosRange", "bk_Lights_Colour",  "bk_AmbientColour",
        "bk_LightingEnabled", "bk_VS_FogEnabled",   "bk_PS_FogEnabled",   "bk_FogStart",       "bk_RcpFogRange",
        "bk_FogColour",      "bk_AlphaTestEnabled", "bk_AlphaRefValue"};
    asset->baseTexture = GR_Shader_FindSampler(asset, "bk_BaseTexture");
    for (int32_t i = 0; i < BK_UNIFORM_COUNT; ++i) asset->builtins[i] = GR_Shader_FindUniform(asset, kNames[i]);
}

int32_t GR_Shader_FindUniform(const ShaderAsset* asset, const char* name)
{
    if (asset == nullptr || name == nullptr) return -1;
    const GPUShader* shader = GPUShader_Get(asset->gpuIndex);
    if (shader == nullptr) return -1;
    const std::string underscored = std::string("_") + name;
    for (size_t i = 0; i < shader->uniforms.size(); ++i)
        if (shader->uniforms[i].name == name || shader->uniforms[i].name == underscored)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t GR_Shader_FindSampler(const ShaderAsset* asset, const char* name)
{
    if (asset == nullptr || name == nullptr) return -1;
    const GPUShader* shader = GPUShader_Get(asset->gpuIndex);
    if (shader == nullptr) return -1;
    const std::string prefixed = std::string("sampler__") + name;
    for (const ShaderSampler& s : shader->samplers)
        if (s.name == name || s.name == prefixed) return s.reg;
    return -1;
}

bool GR_Shader_SetUniform(GPUShader* shader, int32_t handle, const void* data, int32_t bytes)
{
    if (shader == nullptr || handle < 0 || handle >= static_cast<int32_t>(shader->uniforms.size()) || bytes < 0)
        return false;
    const ShaderUniform& u = shader->uniforms[static_cast<size_t>(handle)];
    uint8_t* out = shader->cpu.data() + u.offset;
    const auto* in = static_cast<const uint8_t*>(data);
    const int32_t c = u.columns, r = u.rows, n = u.elements;
    if (c != 4 && n != 0 && r == 1) {
        const int32_t k = bytes / (c * 4);
        if (k == 0) {
            g_pMainConsole->Output("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
            return true;
        }
        if (static_cast<int64_t>(k) * 16 + c * 4 - 16 > u.size) {
            g_pMainConsole->Output("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return true;
        }
        for (int32_t i = 0; i < k; ++i) std::memcpy(out + 16 * i, in + i * c * 4, static_cast<size_t>(c) * 4);
        const int32_t rest = std::min(bytes - k * c * 4, u.size - 16 * k);
        if (rest > 0) std::memcpy(out + 16 * k, in + k * c * 4, static_cast<size_t>(rest));
    } else if (s_applied != nullptr && s_applied->type == 1 && u.classCode == 5 && c == r && c >= 2 && c <= 4) {
        // Matrices written for the other storage order are transposed.
        const int32_t floats = c * c;
        const int32_t perMatrix = c * 16;
        const int32_t count = std::min(bytes / (floats * 4), u.size / perMatrix);
        std::vector<float> src(static_cast<size_t>(floats));
        for (int32_t m = 0; m < count; ++m) {
            std::memcpy(src.data(), in + m * floats * 4, static_cast<size_t>(floats) * 4);
            auto* dst = reinterpret_cast<float*>(out + m * perMatrix);
            for (int32_t j = 0; j < c; ++j)
                for (int32_t i = 0; i < 4; ++i) dst[4 * j + i] = i < c ? src[static_cast<size_t>(i * c + j)] : 0.0f;
        }
    } else {
        if (const int32_t n = std::min(bytes, u.size); n > 0) std::memcpy(out, in, static_cast<size_t>(n));
    }
    shader->dirty = true;
    return true;
}

bool GR_Shader_SetUniformF(int32_t handle, int32_t count, const float values[4])
{
    float data[4] = {};
    count = std::clamp(count, 0, 4);
    for (int32_t i = 0; i < count; ++i) data[i] = values[i];
    return GR_Shader_SetUniform(AppliedShader(), handle, data, count * 4);
}

bool GR_Shader_SetUniformI(int32_t handle, int32_t count, const double values[4])
{
    int32_t data[4] = {};
    count = std::clamp(count, 0, 4);
    for (int32_t i = 0; i < count; ++i) data[i] = static_cast<int32_t>(static_cast<int64_t>(values[i]));
    return GR_Shader_SetUniform(AppliedShader(), handle, data, count * 4);
}

namespace {

bool ArrayFits(int32_t handle, int32_t count, const char* name)
{
    GPUShader* shader = AppliedShader();
    if (shader == nullptr || handle < 0 || handle >= static_cast<int32_t>(shader->uniforms.size())) return false;
    const ShaderUniform& u = shader->uniforms[static_cast<size_t>(handle)];
    if (static_cast<int64_t>(u.rows) * u.columns * std::max(u.elements, 1) < count)
        Error_Raise("%s: Array too large for shader", name);
    return true;
}

}  // namespace

bool GR_Shader_SetUniformFArray(int32_t handle, int32_t count, const float* values)
{
    if (!ArrayFits(handle, count, "shader_set_uniform_f_array")) return false;
    return GR_Shader_SetUniform(AppliedShader(), handle, values, count * 4);
}

bool GR_Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values)
{
    if (!ArrayFits(handle, count, "shader_set_uniform_i_array")) return false;
    return GR_Shader_SetUniform(AppliedShader(), handle, values, count * 4);
}

bool GR_Shader_SetUniformMatrices(int32_t handle, int32_t count, const float* values)
{
    return GR_Shader_SetUniform(AppliedShader(), handle, values, count * 64);
}

const uint8_t* GR_Shader_UniformBytes(int32_t handle)
{
    GPUShader* shader = AppliedShader();
    if (shader == nullptr || handle < 0 || handle >= static_cast<int32_t>(shader->uniforms.size())) return nullptr;
    return shader->cpu.data() + shader->uniforms[static_cast<size_t>(handle)].offset;
}

GfxLayoutId GPUShader_GetInputLayout(GPUShader* shader, uint32_t format)
{
    if (shader == nullptr || shader->program == 0) return 0;
    if (shader->lastHit >= 0 && shader->layouts[static_cast<size_t>(shader->lastHit)].format == format)
        return shader->layouts[static_cast<size_t>(shader->lastHit)].layout;
    for (size_t i = 0; i < shader->layouts.size(); ++i) {
        if (shader->layouts[i].format != format) continue;
        shader->lastHit = static_cast<int32_t>(i);
        return shader->layouts[i].layout;
    }
    const GfxLayoutId layout = MakeLayout(*shader, format);
    shader->layouts.push_back({format, layout});
    return layout;
}

void GPUShader_BindConstantBuffers(GPUShader* shader)
{
    if (shader == nullptr || !shader->dirty) return;
    GfxProgram_UploadUniforms(shader->program, shader->info, shader->cpu.data());
    shader->dirty = false;
}

void Shader_SetCurrent(ShaderAsset* asset)
{
    if (asset == s_pending) return;
    s_pending = asset;
    s_changed = asset != s_applied;
}

GPUShader* Shader_GetApplied() { return AppliedShader(); }
ShaderAsset* Shader_GetPending() { return s_pending; }
ShaderAsset* Shader_GetAppliedAsset() { return s_applied; }
bool Shader_Changed() { return s_changed; }
int32_t Shader_BaseTextureStage() { return s_baseStage; }

void GR_Shader_Reset()
{
    Graphics_FlushBatch();
    s_applied = s_pending;
    s_changed = false;
    if (s_applied != nullptr && s_applied->hasCompileText) {
        ErrorContext context;
        context.kind = ERROR_CONTEXT_SHADER;
        context.number = -1;
        context.shaderName = s_applied->name.c_str();
        context.fragmentShader = s_applied->failingStage == 1;
        ErrorContextScope scope(context);
        Error_Raise("%s", s_applied->compileText.c_str());
    }
    if (s_applied == nullptr) {
        s_baseStage = 0;
        return;
    }
    s_baseStage = s_applied->baseTexture;
    SendBuiltins(*s_applied);
}

void Shader_ClearCurrent()
{
    s_pending = s_applied = nullptr;
    s_changed = false;
    s_baseStage = 0;
}

void GR_Shader_ReleaseAll()
{
    for (GPUShader& shader : s_shaders) ReleaseObjects(shader);
}

void GR_Shader_RecreateAll()
{
    for (GPUShader& shader : s_shaders) {
        if (shader.program != 0) continue;
        int32_t stage = 0;
        std::string log;
        GfxProgramInfo info;
        shader.program =
            GfxProgram_CreateUser(shader.vertexSource.c_str(), shader.fragmentSource.c_str(), &info, &stage, &log);
        if (shader.program == 0) continue;
        // Same sources give the same shapes; the CPU copy keeps its values.
        std::vector<uint8_t> kept = std::move(shader.cpu);
        shader.info = std::move(info);
        BuildTables(shader);
        const size_t keep = std::min(kept.size(), shader.cpu.size());
        if (keep > 0) std::memcpy(shader.cpu.data(), kept.data(), keep);
    }
}

void ShaderManager_Install()
{
    Graphics_Seams().userShaderMatrices = &SendMatrices;
    Display_Hooks().releaseShaderAssets = &GR_Shader_ReleaseAll;
    Display_Hooks().createShaderAssets = &GR_Shader_RecreateAll;
}
