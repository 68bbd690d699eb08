// The shader assets of the data file: one record per filled slot with its
// name, type, stage fields and what compiling it gave, and the look-ups by
// index and by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The built-in uniforms every asset looks up once compiled, in upload order.
enum ShaderBuiltinUniform : int32_t {
    BK_MATRICES,
    BK_LIGHTS_DIRECTION,
    BK_LIGHTS_POSRANGE,
    BK_LIGHTS_COLOUR,
    BK_AMBIENT_COLOUR,
    BK_LIGHTING_ENABLED,
    BK_VS_FOG_ENABLED,
    BK_PS_FOG_ENABLED,
    BK_FOG_START,
    BK_RCP_FOG_RANGE,
    BK_FOG_COLOUR,
    BK_ALPHA_TEST_ENABLED,
    BK_ALPHA_REF_VALUE,
    BK_UNIFORM_COUNT,
};

struct ShaderAsset {
    int32_t index = -1;
    std::string name;
    int32_t type = 0;  // bit 31 cleared
    // Fields of the entry kept as offsets into the data file (0 absent). The
    // first two further offsets name the GLSL sources this renderer runs.
    uint32_t further[6] = {};
    uint32_t vertexField = 0, pixelField = 0;
    uint32_t pairs[4][2] = {};
    std::string vertexGlsl, fragmentGlsl;
    bool hasGlsl = false;
    std::string vertexText, pixelText;  // the stage fields' texts when a field holds the compiler's error
    bool hasCompileText = false;
    std::string compileText;
    uint8_t failingStage = 0;  // 0 vertex, 1 pixel
    std::vector<std::string> attributes;
    int32_t gpuIndex = -1;
    int32_t baseTexture = 0;
    int32_t builtins[BK_UNIFORM_COUNT] = {};
};

// Replaces the table: frees the old assets, takes the new (null for empty
// slots), compiles each. A broken shader only fails when used.
void Shader_ReplaceAssets(std::vector<ShaderAsset*> assets);
void Shader_FreeAssets();

ShaderAsset* Shader_Lookup(int32_t index);
bool Shader_Exists(int32_t index);
int32_t Shader_Count();
int32_t Shader_FindByName(const char* name);
const char* Shader_GetName(int32_t index);
void Shader_ListIndexes(std::vector<int32_t>* out);
