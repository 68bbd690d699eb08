// User shaders on the device: the table of GPU shaders made from shader
// assets, their uniforms (a CPU copy per program, sent when dirty), their
// vertex inputs and the vertex arrays made for each vertex format, and the
// pending and applied shader with the engine's own "bk_" uniforms that the
// applied shader receives. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx_pipeline.h"

struct ShaderAsset;

struct ShaderSampler {
    std::string name;
    int32_t reg = -1;  // texture unit
    int32_t stage = 1;
};
struct ShaderUniform {
    std::string name;
    int32_t buffer = 0;
    int32_t offset = 0, size = 0;
    int32_t classCode = 0, columns = 1, rows = 1, elements = 0;
};
struct ShaderInput {
    int32_t usage = 0;
    int32_t semanticIndex = 0;
    int32_t location = -1;  // attribute location in the program
};

struct GPUShader {
    std::string vertexSource, fragmentSource;  // kept for re-creation after device loss
    GfxProgramId program = 0;
    GfxProgramInfo info;
    std::vector<uint8_t> cpu;  // the uniforms' bytes, survives device loss
    bool dirty = true;
    std::vector<ShaderSampler> samplers;
    std::vector<ShaderUniform> uniforms;  // position = script handle
    std::vector<ShaderInput> inputs;
    struct LayoutEntry {
        uint32_t format;
        GfxLayoutId layout;  // 0: the format does not feed this program
    };
    std::vector<LayoutEntry> layouts;
    int32_t lastHit = -1;
};

// The usage code of a vertex input name (trailing digits removed, compared
// without case); any unknown name is a texture coordinate.
int32_t Shader_UsageOfSemantic(const std::string& name, int32_t* semanticIndex);

// Compiles and links a GLSL pair into a new GPU shader: its index, or -1
// with the failing stage (0 vertex, 1 pixel) and the compiler's log.
int32_t GR_Shader_Create(const char* vertexSource, const char* fragmentSource, int32_t* failingStage,
                         std::string* log);
GPUShader* GPUShader_Get(int32_t index);
int32_t GPUShader_Count();

// Compiles an asset (index and compile text as the asset's stage fields
// allow) and looks up the built-in names.
bool Shader_Compile(ShaderAsset* asset);
void Shader_Prepare(ShaderAsset* asset);

int32_t GR_Shader_FindUniform(const ShaderAsset* asset, const char* name);
int32_t GR_Shader_FindSampler(const ShaderAsset* asset, const char* name);

// Setters on the applied shader; false (nothing done) for a bad handle or
// without an applied user shader.
bool GR_Shader_SetUniform(GPUShader* shader, int32_t handle, const void* data, int32_t bytes);
bool GR_Shader_SetUniformF(int32_t handle, int32_t count, const float values[4]);
bool GR_Shader_SetUniformI(int32_t handle, int32_t count, const double values[4]);
bool GR_Shader_SetUniformFArray(int32_t handle, int32_t count, const float* values);
bool GR_Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values);
bool GR_Shader_SetUniformMatrices(int32_t handle, int32_t count, const float* values);
// The bytes of a uniform in the applied shader's CPU copy (tests).
const uint8_t* GR_Shader_UniformBytes(int32_t handle);

// The vertex array that feeds the shader from a vertex format (0 when the
// format lacks an input); made once per format and kept, failures too.
GfxLayoutId GPUShader_GetInputLayout(GPUShader* shader, uint32_t format);
// Sends the uniforms when changed.
void GPUShader_BindConstantBuffers(GPUShader* shader);

// Pending and applied shader.
void Shader_SetCurrent(ShaderAsset* asset);
ShaderAsset* Shader_GetPending();
ShaderAsset* Shader_GetAppliedAsset();
bool Shader_Changed();
// Submits the batch and applies the pending shader (raising its compile
// text when it has one), then sends the bk_ uniforms.
void GR_Shader_Reset();
// The texture stage the batch texture goes to: 0 with the built-in
// shaders, -1 when the applied shader has no bk_BaseTexture.
int32_t Shader_BaseTextureStage();
// Forgets the pending and applied shader (a new asset table).
void Shader_ClearCurrent();

// Device loss and re-creation.
void GR_Shader_ReleaseAll();
void GR_Shader_RecreateAll();
// Installs the matrix seam and the display hooks.
void ShaderManager_Install();
