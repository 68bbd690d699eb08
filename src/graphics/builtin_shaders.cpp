#include "graphics/builtin_shaders.h"

#include <string>

#include "graphics/state_objects.h"
#include "platform/gfx/gfx_pipeline.h"
#include "runtime/console.h"

namespace {

// Shared by every vertex shader: the matrices and the vertex material.
constexpr const char* kVertexCommon = R"(#version 330 core
layout(std140) uniform ModelViewProjectionConstantBuffer {
    mat4 worldmat;
    mat4 worldviewmat;
    mat4 worldviewprojmat;
};
layout(std140) uniform VertexMaterialConstantBuffer {
    uint lightingenable;
    uint fogenable;
    float fogstart;
    float rcpfogrange;
};
in vec3 in_Position;
in vec4 in_Colour;
out vec4 v_Colour;
out vec3 v_TexFog;  // texture coordinate in xy, fog factor in z

float FogFactor(vec4 position)
{
    if (fogenable == 0u) return 0.0;
    return ((worldviewmat * position).z - fogstart) * rcpfogrange;
}
)";

constexpr const char* kPosColourVS = R"(
void main()
{
    vec4 position = vec4(in_Position, 1.0);
    gl_Position = worldviewprojmat * position;
    v_Colour = in_Colour;
    v_TexFog = vec3(0.0, 0.0, FogFactor(position));
}
)";

constexpr const char* kPosColourTexVS = R"(
in vec2 in_TexCoord;
void main()
{
    vec4 position = vec4(in_Position, 1.0);
    gl_Position = worldviewprojmat * position;
    v_Colour = in_Colour;
    v_TexFog = vec3(in_TexCoord, FogFactor(position));
}
)";

// The normal is part of the input but unused without lighting.
constexpr const char* kPosNormColourTexVS = R"(
in vec3 in_Normal;
in vec2 in_TexCoord;
void main()
{
    vec4 position = vec4(in_Position, 1.0);
    gl_Position = worldviewprojmat * position;
    v_Colour = in_Colour;
    v_TexFog = vec3(in_TexCoord, FogFactor(position));
}
)";

constexpr const char* kPosNormColourTexLitVS = R"(
layout(std140) uniform LightingConstantBuffer {
    vec4 ambientcol;
    vec4 m_dirlights[16];    // direction, colour
    vec4 m_pointlights[16];  // position and range, colour
};
in vec3 in_Normal;
in vec2 in_TexCoord;
void main()
{
    vec4 position = vec4(in_Position, 1.0);
    gl_Position = worldviewprojmat * position;
    vec4 colour = in_Colour;
    if (lightingenable != 0u) {
        vec3 n = normalize(mat3(worldmat) * in_Normal);
        vec3 world = (worldmat * position).xyz;
        vec3 sum = vec3(0.0);
        for (int i = 0; i < 8; ++i)
            sum += max(dot(-n, m_dirlights[2 * i].xyz), 0.0) * m_dirlights[2 * i + 1].rgb;
        for (int i = 0; i < 8; ++i) {
            vec3 d = world - m_pointlights[2 * i].xyz;
            float distance = length(d);
            if (distance > 0.0 && distance < m_pointlights[2 * i].w)
                sum += max(dot(-n, d / distance), 0.0) * m_pointlights[2 * i + 1].rgb;
        }
        colour.rgb = min(sum * in_Colour.rgb + ambientcol.rgb, vec3(1.0));
    }
    v_Colour = colour;
    v_TexFog = vec3(in_TexCoord, FogFactor(position));
}
)";

constexpr const char* kPixelCommon = R"(#version 330 core
layout(std140) uniform PixelMaterialConstantBuffer {
    uint ps_fogenable;
    float fogcol_r;
    float fogcol_g;
    float fogcol_b;
    uint alphatestenable;
    float alpharef;
    float pad0;
    float pad1;
};
in vec4 v_Colour;
in vec3 v_TexFog;
layout(location = 0) out vec4 out_Colour;

// A pixel survives the alpha test only with alpha above the reference.
vec4 Finish(vec4 c)
{
    if (alphatestenable != 0u && alpharef >= c.a) discard;
    if (ps_fogenable != 0u) c.rgb = mix(c.rgb, vec3(fogcol_r, fogcol_g, fogcol_b), clamp(v_TexFog.z, 0.0, 1.0));
    return c;
}
)";

constexpr const char* kTexturedPS = R"(
uniform sampler2D simpleTexture;
void main() { out_Colour = Finish(texture(simpleTexture, v_TexFog.xy) * v_Colour); }
)";

constexpr const char* kColourPS = R"(
void main() { out_Colour = Finish(v_Colour); }
)";

struct ProgramSource {
    const char* name;
    const char* vertex;
    const char* pixel;
};
constexpr ProgramSource kPrograms[BUILTIN_PROGRAM_COUNT] = {
    {"BuiltinVS_PosColour", kPosColourVS, kColourPS},
    {"BuiltinVS_PosColourTex", kPosColourTexVS, kTexturedPS},
    {"BuiltinVS_PosNormColourTex", kPosNormColourTexVS, kTexturedPS},
    {"BuiltinVS_PosNormColourTexLit", kPosNormColourTexLitVS, kTexturedPS},
};

uint32_t s_programs[BUILTIN_PROGRAM_COUNT] = {};
uint32_t s_layouts[BUILTIN_LAYOUT_COUNT] = {};

uint32_t MakeLayout(BuiltinLayout which)
{
    switch (which) {
    case LAYOUT_POS_NORM_COLOUR_TEX: {
        const GfxVertexElement e[] = {{GFX_ATTRIB_POSITION, 3, GFX_ELEMENT_FLOAT, 0},
                                      {GFX_ATTRIB_NORMAL, 3, GFX_ELEMENT_FLOAT, 12},
                                      {GFX_ATTRIB_COLOUR, 4, GFX_ELEMENT_UNORM8, 24},
                                      {GFX_ATTRIB_TEXCOORD, 2, GFX_ELEMENT_FLOAT, 28}};
        return GfxLayout_Create(e, 4);
    }
    case LAYOUT_POS_COLOUR: {
        const GfxVertexElement e[] = {{GFX_ATTRIB_POSITION, 3, GFX_ELEMENT_FLOAT, 0},
                                      {GFX_ATTRIB_COLOUR, 4, GFX_ELEMENT_UNORM8, 12}};
        return GfxLayout_Create(e, 2);
    }
    default: {
        const GfxVertexElement e[] = {{GFX_ATTRIB_POSITION, 3, GFX_ELEMENT_FLOAT, 12},
                                      {GFX_ATTRIB_COLOUR, 4, GFX_ELEMENT_UNORM8, 8},
                                      {GFX_ATTRIB_TEXCOORD, 2, GFX_ELEMENT_FLOAT, 0}};
        return GfxLayout_Create(e, 3);
    }
    }
}

}  // namespace

bool BuiltinShaders_Create()
{
    BuiltinShaders_Free();
    bool ok = true;
    for (int32_t i = 0; i < BUILTIN_PROGRAM_COUNT; ++i) {
        const std::string vertex = std::string(kVertexCommon) + kPrograms[i].vertex;
        const std::string pixel = std::string(kPixelCommon) + kPrograms[i].pixel;
        std::string log;
        s_programs[i] = GfxProgram_Create(vertex.c_str(), pixel.c_str(), &log);
        if (s_programs[i] == 0) {
            g_pDebugConsole->Output("Built-in shader %s failed: %s\n", kPrograms[i].name, log.c_str());
            ok = false;
            continue;
        }
        GfxProgram_BindBlock(s_programs[i], "ModelViewProjectionConstantBuffer", CONSTANTS_MATRICES);
        GfxProgram_BindBlock(s_programs[i], "VertexMaterialConstantBuffer", CONSTANTS_VERTEX_MATERIAL);
        GfxProgram_BindBlock(s_programs[i], "LightingConstantBuffer", CONSTANTS_LIGHTS);
        GfxProgram_BindBlock(s_programs[i], "PixelMaterialConstantBuffer", CONSTANTS_PIXEL_MATERIAL);
        GfxProgram_SetSamplerUnit(s_programs[i], "simpleTexture", 0);
    }
    for (int32_t i = 0; i < BUILTIN_LAYOUT_COUNT; ++i) {
        s_layouts[i] = MakeLayout(static_cast<BuiltinLayout>(i));
        if (s_layouts[i] == 0) {
            g_pDebugConsole->Output("GR_D3D_Device->CreateInputLayout failed\n");
            ok = false;
        }
    }
    return ok;
}

void BuiltinShaders_Free()
{
    for (uint32_t& program : s_programs) {
        GfxProgram_Destroy(program);
        program = 0;
    }
    for (uint32_t& layout : s_layouts) {
        GfxLayout_Destroy(layout);
        layout = 0;
    }
}

uint32_t BuiltinShaders_Program(BuiltinProgram program)
{
    return program >= 0 && program < BUILTIN_PROGRAM_COUNT ? s_programs[program] : 0;
}

uint32_t BuiltinShaders_Layout(BuiltinLayout layout)
{
    return layout >= 0 && layout < BUILTIN_LAYOUT_COUNT ? s_layouts[layout] : 0;
}
