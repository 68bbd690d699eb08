#include "graphics/shaders/shader_builtins.h"

#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "graphics/draw_bindings.h"
#include "graphics/graphics_seams.h"
#include "graphics/matrices.h"
#include "graphics/shaders/shader_assets.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/textures/d3d_texture.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {

// Every setter lands in the shader the next draw uses.
void BeforeSetting()
{
    Graphics_FlushBatch();
    if (Shader_Changed()) GR_Shader_Reset();
}

ShaderAsset* ShaderArg(RValue* args, int n)
{
    return Shader_Lookup(Arg_GetRefValidated(args, n, REFTYPE_SHADER, &Shader_Exists, false, false));
}

BUILTIN(F_ShaderSet)
{
    RValue_SetBool(result, false);
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_SHADER, false);
    if (index == -1) {
        Shader_SetCurrent(nullptr);
    } else {
        if (index < 0 || index >= Shader_Count()) {
            Error_Raise("Illegal shader handle");
            return;
        }
        ShaderAsset* asset = Shader_Lookup(index);
        if (asset == nullptr) return;
        Shader_SetCurrent(asset);
    }
    if (Shader_Changed()) GR_Shader_Reset();
    RValue_SetBool(result, true);
}

BUILTIN(F_ShaderGetName)
{
    const ShaderAsset* asset = Shader_Lookup(Arg_GetRef(args, 0, REFTYPE_SHADER, false));
    if (asset != nullptr) RValue_SetString(result, asset->name.c_str());
}

BUILTIN(F_ShaderReset)
{
    Graphics_FlushBatch();
    Shader_SetCurrent(nullptr);
    if (Shader_Changed()) GR_Shader_Reset();
}

BUILTIN(F_ShaderCurrent)
{
    const ShaderAsset* pending = Shader_GetPending();
    if (pending == nullptr) RValue_SetReal(result, -1.0);
    else RValue_SetRefValue(result, REFTYPE_SHADER, pending->index);
}

BUILTIN(F_ShaderGetUniform)
{
    RValue_SetReal(result, -1.0);
    const ShaderAsset* asset = ShaderArg(args, 0);
    const char* name = KVGS(args, 1);
    if (asset != nullptr) RValue_SetReal(result, GR_Shader_FindUniform(asset, name));
}

BUILTIN(F_ShaderGetSamplerIndex)
{
    RValue_SetReal(result, -1.0);
    const ShaderAsset* asset = ShaderArg(args, 0);
    const char* name = KVGS(args, 1);
    if (asset != nullptr) RValue_SetReal(result, GR_Shader_FindSampler(asset, name));
}

BUILTIN(F_ShaderSetUniformI)
{
    if (argc < 1) return;
    const int32_t handle = KVGI32(args, 0);
    double values[4] = {};
    const int32_t count = std::min(argc - 1, 4);
    for (int32_t i = 0; i < count; ++i) values[i] = KVGR(args, i + 1);
    BeforeSetting();
    GR_Shader_SetUniformI(handle, count, values);
}

BUILTIN(F_ShaderSetUniformF)
{
    if (argc < 1) return;
    const int32_t handle = KVGI32(args, 0);
    float values[4] = {};
    const int32_t count = std::min(argc - 1, 4);
    for (int32_t i = 0; i < count; ++i) values[i] = KVGF(args, i + 1);
    BeforeSetting();
    GR_Shader_SetUniformF(handle, count, values);
}

// The array argument of the array setters; null (and the error) otherwise.
RValueArray* ArrayArg(RValue* args, int32_t minimum)
{
    if (RValue_Kind(&args[1]) != VALUE_ARRAY || args[1].arr == nullptr) {
        Error_Raise("Illegal argument type");
        return nullptr;
    }
    if (Array_Length(args[1].arr) < minimum) {
        Error_Raise("Illegal array count");
        return nullptr;
    }
    return args[1].arr;
}

BUILTIN(F_ShaderSetUniformIArray)
{
    const int32_t handle = KVGI32(args, 0);
    RValueArray* array = ArrayArg(args, 1);
    if (array == nullptr) return;
    std::vector<int32_t> values(static_cast<size_t>(Array_Length(array)));
    for (int32_t i = 0; i < Array_Length(array); ++i) values[static_cast<size_t>(i)] = KVGI32(Array_ElementAt(array, 0), i);
    BeforeSetting();
    GR_Shader_SetUniformIArray(handle, static_cast<int32_t>(values.size()), values.data());
}

BUILTIN(F_ShaderSetUniformFArray)
{
    const int32_t handle = KVGI32(args, 0);
    RValueArray* array = ArrayArg(args, 1);
    if (array == nullptr) return;
    std::vector<float> values(static_cast<size_t>(Array_Length(array)));
    for (int32_t i = 0; i < Array_Length(array); ++i) values[static_cast<size_t>(i)] = KVGF(Array_ElementAt(array, 0), i);
    BeforeSetting();
    GR_Shader_SetUniformFArray(handle, static_cast<int32_t>(values.size()), values.data());
}

BUILTIN(F_ShaderSetUniformFBuffer)
{
    const int32_t handle = KVGI32(args, 0);
    const int32_t bufferIndex = Arg_GetRef(args, 1, REFTYPE_BUFFER, false);
    IBuffer* buffer = Buffer_GetFromIndex(bufferIndex);
    if (buffer == nullptr) {
        Error_Raise("Illegal Buffer Index %d", bufferIndex);
        return;
    }
    const int64_t offset = KVGI64(args, 2);
    const int64_t count = KVGI64(args, 3);
    if (offset < 0) {
        Error_Raise("Illegal Buffer Offset %d", static_cast<int32_t>(offset));
        return;
    }
    // In 64 bits, so a large count cannot wrap past the check.
    if (count <= 0 || offset + 4 * count > static_cast<int64_t>(buffer->Size())) {
        Error_Raise("Illegal Buffer Count %d. Trying to read outside of the buffer.", static_cast<int32_t>(count));
        return;
    }
    BeforeSetting();
    std::vector<float> values(static_cast<size_t>(count));
    RValue value;
    RValue_InitUndefined(&value);
    for (int64_t i = 0; i < count; ++i) {
        buffer->Peek(static_cast<int32_t>(offset + 4 * i), 8, &value);
        values[static_cast<size_t>(i)] = static_cast<float>(RValue_ToReal(&value));
    }
    RValue_Release(&value);
    GR_Shader_SetUniformFArray(handle, static_cast<int32_t>(count), values.data());
}

BUILTIN(F_ShaderSetUniformMatrix)
{
    const int32_t handle = KVGI32(args, 0);
    BeforeSetting();
    float world[16];
    GR_Matrix_Get(MATRIX_WORLD, world);
    GR_Shader_SetUniformMatrices(handle, 1, world);
}

BUILTIN(F_ShaderSetUniformMatrixArray)
{
    const int32_t handle = KVGI32(args, 0);
    RValueArray* array = ArrayArg(args, 16);
    if (array == nullptr) return;
    const int32_t matrices = Array_Length(array) / 16;
    std::vector<float> values(static_cast<size_t>(matrices) * 16);
    for (int32_t i = 0; i < matrices * 16; ++i) values[static_cast<size_t>(i)] = KVGF(Array_ElementAt(array, 0), i);
    BeforeSetting();
    GR_Shader_SetUniformMatrices(handle, matrices, values.data());
}

BUILTIN(F_ShaderIsCompiled)
{
    const ShaderAsset* asset = ShaderArg(args, 0);
    RValue_SetBool(result, asset != nullptr && !asset->hasCompileText);
}

BUILTIN(F_ShadersAreSupported) { RValue_SetBool(result, true); }

BUILTIN(F_TextureSetStage)
{
    const int32_t stage = KVGI32(args, 0);
    if (RValue_Kind(&args[1]) == VALUE_REF) {
        Error_Raise("texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");
        return;
    }
    D3DTexture* texture = nullptr;
    if (!Graphics_ResolveTextureValue(args[1], &texture)) return;
    Graphics_FlushBatch();
    Draw_SetTexture(stage, texture);
}

void TexelSize(RValue* result, RValue* args, bool width)
{
    D3DTexture* texture = nullptr;
    double texel = 1.0;
    if (Graphics_ResolveTextureValue(args[0], &texture) && texture != nullptr) {
        const int32_t size = width ? texture->width : texture->height;
        if (size > 0) texel = 1.0 / size;
    }
    RValue_SetReal(result, texel);
}

BUILTIN(F_TextureGetTexelWidth) { TexelSize(result, args, true); }
BUILTIN(F_TextureGetTexelHeight) { TexelSize(result, args, false); }

}  // namespace

void Function_Shader_Init()
{
    Function_Add("shader_set", F_ShaderSet, 1, true);
    Function_Add("shader_get_name", F_ShaderGetName, 1, true);
    Function_Add("shader_reset", F_ShaderReset, 1, true);
    Function_Add("shader_current", F_ShaderCurrent, 0, true);
    Function_Add("shader_get_uniform", F_ShaderGetUniform, 2, true);
    Function_Add("shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, true);
    Function_Add("shader_set_uniform_i", F_ShaderSetUniformI, -1, true);
    Function_Add("shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2, true);
    Function_Add("shader_set_uniform_f", F_ShaderSetUniformF, -1, true);
    Function_Add("shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2, true);
    Function_Add("shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4, true);
    Function_Add("shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, true);
    Function_Add("shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, true);
    Function_Add("shader_is_compiled", F_ShaderIsCompiled, 1, true);
    Function_Add("shaders_are_supported", F_ShadersAreSupported, 0, true);
    Function_Add("texture_set_stage", F_TextureSetStage, 2, true);
    Function_Add("texture_get_texel_width", F_TextureGetTexelWidth, 1, true);
    Function_Add("texture_get_texel_height", F_TextureGetTexelHeight, 1, true);
}
