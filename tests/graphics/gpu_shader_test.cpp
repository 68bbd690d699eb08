// User shaders: assets whose stage fields cannot become programs (on the CPU)
// and GLSL pairs on a headless GL context (Gpu* suites): uniform packing in
// the CPU copy, drawing with a uniform, vertex arrays per format, the
// pending and applied shader. GL suites skip when no context can be made.
#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "draw_bindings_double.h"
#include "graphics/shaders/shader_assets.h"
#include "graphics/shaders/shader_builtins.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/state_objects.h"
#include "graphics/vertex_builder.h"
#include "graphics_test_support.h"
#include "platform/gfx/gfx_device.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/object_base.h"

namespace brennik::test {
namespace {

class MainConsoleRecorder : public tagIConsole {
public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text += buffer;
    }
    std::string text;
};

ShaderAsset* Asset(const char* name, uint32_t vertexField, uint32_t pixelField, const char* text = "")
{
    auto* asset = new ShaderAsset;
    asset->name = name;
    asset->vertexField = vertexField;
    asset->pixelField = pixelField;
    asset->vertexText = asset->pixelText = text;
    return asset;
}

ShaderAsset* GlslAsset(const char* name, const char* vs, const char* fs, int32_t type = 2)
{
    auto* asset = Asset(name, 100, 200);
    asset->hasGlsl = true;
    asset->vertexGlsl = vs;
    asset->fragmentGlsl = fs;
    asset->type = type;
    return asset;
}

class ShaderAssetTest : public GraphicsStateTest {
protected:
    void SetUp() override
    {
        GraphicsStateTest::SetUp();
        Function_Clear();
        Function_Shader_Init();
    }
    void TearDown() override
    {
        Shader_FreeAssets();
        Function_Clear();
        GraphicsStateTest::TearDown();
    }
    static void Load(std::vector<ShaderAsset*> assets)
    {
        for (size_t i = 0; i < assets.size(); ++i)
            if (assets[i]) assets[i]->index = static_cast<int32_t>(i);
        Shader_ReplaceAssets(std::move(assets));
    }
};

TEST_F(ShaderAssetTest, EntriesWithoutProgramsKeepTheirReasons)
{
    Load({Asset("text_only", 40, 0, "error X3000: syntax error"), Asset("empty", 0, 0), nullptr,
          Asset("blobs", 40, 80)});
    struct Case {
        int32_t index;
        const char* compileText;
        uint8_t stage;
    };
    for (const Case& c : {Case{0, "error X3000: syntax error", 0}, Case{1, "Invalid shader", 0},
                          Case{3, "Vertex shader not compatible with this device", 0}}) {
        SCOPED_TRACE(c.index);
        const ShaderAsset* asset = Shader_Lookup(c.index);
        ASSERT_NE(asset, nullptr);
        EXPECT_TRUE(asset->hasCompileText);
        EXPECT_EQ(asset->compileText, c.compileText);
        EXPECT_EQ(asset->failingStage, c.stage);
        EXPECT_EQ(asset->gpuIndex, -1);
        EXPECT_EQ(CallByName("shader_is_compiled", {Value::Real(c.index)})->real, 0.0);
    }
    EXPECT_EQ(Console(), "Invalid shader (is it marked as incompatible type for this target?) \"empty\":\n");
    EXPECT_FALSE(Shader_Exists(2));
    EXPECT_STREQ(Shader_GetName(2), "<undefined>");
    EXPECT_EQ(Shader_FindByName("blobs"), 3);
    std::vector<int32_t> indexes;
    Shader_ListIndexes(&indexes);
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 3}));
}

TEST_F(ShaderAssetTest, ApplyingABrokenShaderRaisesItsTextInTheShaderContext)
{
    ShaderAsset* pixelText = Asset("bad_pixel", 0, 40, "pixel error");
    Load({Asset("bad", 40, 0, "vertex error"), pixelText});
    const std::string raised =
        RaisedMessage([] { CallByName("shader_set", {Value::Ref(REFTYPE_SHADER, 0)}); });
    EXPECT_EQ(raised, "vertex error");
    // The thrown report names the failing stage and the shader.
    std::string longMessage;
    try {
        Shader_SetCurrent(nullptr);
        Shader_SetCurrent(Shader_Lookup(0));
        GR_Shader_Reset();
    } catch (const KVBSLException& e) {
        const RValue* member = Struct_FindMember(e.Value().obj, "longMessage");
        if (member != nullptr) longMessage = RValue_TextOrEmpty(member);
    }
    EXPECT_EQ(longMessage.rfind("FATAL ERROR in Vertex Shader compilation\n\nShaderName: bad\n", 0), 0u)
        << longMessage;
    EXPECT_EQ(Shader_GetAppliedAsset(), Shader_Lookup(0));
    // The shader context is put back once the text is raised.
    Shader_SetCurrent(pixelText);
    Error_SetSuppressed(true);
    GR_Shader_Reset();
    Error_SetSuppressed(false);
    Error_ClearPending();
    EXPECT_STREQ(Error_LastText(), "pixel error");
    EXPECT_EQ(Error_GetContext().shaderName, nullptr);
}

TEST_F(ShaderAssetTest, SetAndCurrentFollowThePendingShader)
{
    Load({Asset("a", 0, 0), Asset("b", 0, 0)});
    Error_SetSuppressed(true);  // both are broken: applying raises their text
    CallByName("shader_set", {Value::Real(1)});
    Error_SetSuppressed(false);
    Error_ClearPending();
    Value current = CallByName("shader_current");
    EXPECT_EQ(current.kind(), VALUE_REF);
    EXPECT_EQ(current->i64 & 0xFFFFFFFF, 1);
    CallByName("shader_set", {Value::Real(-1)});
    EXPECT_EQ(CallByName("shader_current")->real, -1.0);
    EXPECT_EQ(RaisedByName("shader_set", {Value::Real(7)}), "Illegal shader handle");
    EXPECT_EQ(CallByName("shader_current")->real, -1.0);
    EXPECT_EQ(CallByName("shaders_are_supported")->real, 1.0);
}

TEST(ShaderSemanticTest, NamesGiveUsageAndIndex)
{
    struct Case {
        const char* name;
        int32_t usage, index;
    };
    for (const Case& c : {Case{"POSITION", 1, 0}, Case{"COLOR", 2, 0}, Case{"normal", 3, 0}, Case{"TEXCOORD0", 4, 0},
                          Case{"TEXCOORD1", 4, 1}, Case{"BLENDINDICES2", 6, 2}, Case{"FOG", 12, 0},
                          Case{"in_Whatever3", 4, 3}}) {
        int32_t index = -1;
        EXPECT_EQ(Shader_UsageOfSemantic(c.name, &index), c.usage) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
}

// --- On a GL context ---

constexpr int32_t W = 16;
constexpr int32_t H = 16;

constexpr const char* kVS = R"(#version 330 core
uniform mat4 bk_Matrices[5];
in vec3 POSITION;
in vec4 COLOR;
out vec4 v_colour;
void main()
{
    gl_Position = bk_Matrices[4] * vec4(POSITION, 1.0);
    v_colour = COLOR;
}
)";

constexpr const char* kFS = R"(#version 330 core
uniform vec4 _u_tint;
uniform vec3 arr[4];
uniform mat4 m;
uniform mat4 mats[2];
uniform vec4 v4;
in vec4 v_colour;
out vec4 o_colour;
void main()
{
    o_colour = v_colour * _u_tint;
    if (v4.w > 1000.0) o_colour += vec4(arr[3], 1.0) + m[0] + mats[1][0];
}
)";

constexpr const char* kTexcoordVS = R"(#version 330 core
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 v_uv;
void main()
{
    gl_Position = vec4(POSITION.xy * TEXCOORD0, 0.0, 1.0);
    v_uv = TEXCOORD0;
}
)";
constexpr const char* kTexcoordFS = R"(#version 330 core
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = vec4(v_uv, 0.0, 1.0); }
)";

class GpuShaderTest : public ShaderAssetTest {
protected:
    static void SetUpTestSuite()
    {
        GfxDeviceDesc desc;
        desc.forceSurfaceless = true;
        s_device = GfxDevice_Create(nullptr, desc, &s_reason);
    }
    static void TearDownTestSuite()
    {
        GfxDevice_Destroy(s_device);
        s_device = nullptr;
    }

    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        if (s_device == nullptr) GTEST_SKIP() << "no GL context: " << s_reason;
        ASSERT_TRUE(GfxDevice_MakeCurrent(s_device));
        Graphics_Seams().deviceExists = [] { return true; };
        Graphics_Seams().flushBatch = &VertexBuilder_Flush;
        ShaderManager_Install();
        VertexBuilder_ResetState();
        ASSERT_TRUE(StateObjects_Create());
        ASSERT_TRUE(VertexBuilder_CreateBuiltinShaders()) << Console();
        target = GfxTest_CreateTarget(W, H);
        ASSERT_NE(target, 0u);
        DrawBindingsDouble::InstallGpu(target, W, H);
        GfxPipeline_SetViewport(0, 0, W, H);
        GfxPipeline_SetScissor(0, 0, W, H);
        RenderStateManager::Init();
        RenderState_SetDefaults();
        VertexBuilder_Flush();
        RenderStateManager::ApplyAllStates();
        GR_SetView2D(0, 0, W, H, 0);
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
        m_savedMain = g_pMainConsole;
        g_pMainConsole = &mainConsole;
    }

    void TearDown() override
    {
        if (s_device != nullptr && target != 0) {
            g_pMainConsole = m_savedMain;
            Shader_SetCurrent(nullptr);
            GR_Shader_Reset();
            VertexBuilder_Flush();
            GR_Shader_ReleaseAll();
            VertexBuilder_FreeAll();
            StateObjects_Destroy();
            GfxTest_DestroyTarget(target);
            VertexBuilder_ResetState();
            DrawBindingsDouble::Reset();
        }
        ShaderAssetTest::TearDown();
    }

    // Loads the pair as shader 0 and applies it.
    ShaderAsset* Apply(const char* vs, const char* fs, int32_t type = 2)
    {
        Load({GlslAsset("sh_test", vs, fs, type)});
        ShaderAsset* asset = Shader_Lookup(0);
        EXPECT_FALSE(asset->hasCompileText) << asset->compileText;
        CallByName("shader_set", {Value::Real(0)});
        return asset;
    }

    static void Quad(float x0, float y0, float x1, float y1, uint32_t colour)
    {
        auto* v = static_cast<VertexPosColour*>(VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, 16, 6));
        const VertexPosColour a{x0, y0, 0, colour}, b{x1, y0, 0, colour}, c{x0, y1, 0, colour},
            d{x1, y1, 0, colour};
        v[0] = a;
        v[1] = b;
        v[2] = c;
        v[3] = b;
        v[4] = d;
        v[5] = c;
    }

    std::array<int, 4> Pixel(int32_t x, int32_t y)
    {
        VertexBuilder_Flush();
        uint8_t p[4] = {};
        EXPECT_TRUE(GfxTest_ReadPixels(target, x, y, 1, 1, p));
        return {p[0], p[1], p[2], p[3]};
    }

    // The GPU shader of asset 0 (the table keeps every earlier test's).
    static GPUShader* Shader() { return GPUShader_Get(Shader_Lookup(0)->gpuIndex); }

    std::vector<float> Floats(int32_t handle, int32_t count)
    {
        std::vector<float> out(static_cast<size_t>(count));
        std::memcpy(out.data(), GR_Shader_UniformBytes(handle), out.size() * 4);
        return out;
    }

    static inline GfxDevice* s_device = nullptr;
    static inline std::string s_reason;
    GfxTargetId target = 0;
    MainConsoleRecorder mainConsole;
    tagIConsole* m_savedMain = nullptr;
};

TEST_F(GpuShaderTest, AGlslPairDrawsWithItsTintUniform)
{
    ShaderAsset* asset = Apply(kVS, kFS);
    EXPECT_EQ(CallByName("shader_is_compiled", {Value::Real(0)})->real, 1.0);
    const double tint = CallByName("shader_get_uniform", {Value::Real(0), Value::String("u_tint")})->real;
    ASSERT_GE(tint, 0.0);
    EXPECT_EQ(asset->baseTexture, -1);
    EXPECT_GE(asset->builtins[BK_MATRICES], 0);
    EXPECT_EQ(asset->builtins[BK_FOG_START], -1);
    CallByName("shader_set_uniform_f",
               {Value::Real(tint), Value::Real(1.0), Value::Real(0.5), Value::Real(0.0), Value::Real(1.0)});
    Quad(0, 0, 8, 16, 0xFFFFFFFFu);
    const auto tinted = Pixel(2, 8);
    EXPECT_EQ(tinted[0], 255);
    EXPECT_NEAR(tinted[1], 128, 1);
    EXPECT_EQ(tinted[2], 0);
    EXPECT_EQ(Pixel(12, 8), (std::array<int, 4>{0, 0, 0, 255})) << "only the quad is drawn";
    // Back to the built-in shaders: untinted white.
    CallByName("shader_reset", {Value::Real(0)});
    Quad(8, 0, 16, 16, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(12, 8), (std::array<int, 4>{255, 255, 255, 255}));
}

// A clear inside a smaller viewport is drawn: with the built-in shaders, so
// the user shader does not tint it, and the user shader is back after it.
TEST_F(GpuShaderTest, ADrawnClearSetsTheUserShaderAsideAndBringsItBack)
{
    ShaderAsset* asset = Apply(kVS, kFS);
    const double tint = CallByName("shader_get_uniform", {Value::Real(0), Value::String("u_tint")})->real;
    ASSERT_GE(tint, 0.0);
    CallByName("shader_set_uniform_f",
               {Value::Real(tint), Value::Real(1.0), Value::Real(0.5), Value::Real(0.0), Value::Real(1.0)});
    GfxPipeline_SetViewport(0, 0, 8, 8);
    GR_D3D_Clear(0xFFFF0000u, 1.0f, 0, 1);  // opaque blue
    GfxPipeline_SetViewport(0, 0, W, H);
    EXPECT_EQ(Pixel(2, 2), (std::array<int, 4>{0, 0, 255, 255})) << "the clear is not tinted";
    EXPECT_EQ(Pixel(12, 12), (std::array<int, 4>{0, 0, 0, 255})) << "only the viewport is cleared";
    EXPECT_EQ(Shader_GetAppliedAsset(), asset);
    Quad(8, 0, 16, 16, 0xFFFFFFFFu);
    const auto tinted = Pixel(12, 8);
    EXPECT_EQ(tinted[0], 255);
    EXPECT_NEAR(tinted[1], 128, 1);
    EXPECT_EQ(tinted[2], 0);
    CallByName("shader_reset", {Value::Real(0)});
}

TEST_F(GpuShaderTest, UniformPackingInTheCpuCopy)
{
    Apply(kVS, kFS);
    const int32_t arr = GR_Shader_FindUniform(Shader_Lookup(0), "arr");
    const int32_t v4 = GR_Shader_FindUniform(Shader_Lookup(0), "v4");
    ASSERT_GE(arr, 0);
    ASSERT_GE(v4, 0);
    std::vector<float> values(16);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i + 1);
    // A float3[4]: 12 floats fit, each element in its own 16-byte register.
    EXPECT_TRUE(GR_Shader_SetUniformFArray(arr, 12, values.data()));
    EXPECT_EQ(Floats(arr, 15), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12}));
    // 15 are too much and 2 too little: nothing written.
    std::vector<float> other(16, 99.0f);
    GR_Shader_SetUniform(Shader(), arr, other.data(), 15 * 4);
    GR_Shader_SetUniform(Shader(), arr, other.data(), 2 * 4);
    EXPECT_EQ(mainConsole.text,
              "Trying to set too much data for shader uniform arr...\n"
              "Trying to set too little data for shader uniform arr...\n");
    EXPECT_EQ(Floats(arr, 3), (std::vector<float>{1, 2, 3}));
    // 13: the four elements, the extra dropped.
    GR_Shader_SetUniform(Shader(), arr, other.data(), 13 * 4);
    EXPECT_EQ(Floats(arr, 15)[14], 99.0f);
    // Two values on a float4 keep its last two.
    const float four[4] = {1, 2, 3, 4};
    GR_Shader_SetUniformF(v4, 4, four);
    CallByName("shader_set_uniform_f", {Value::Real(v4), Value::Real(7), Value::Real(8)});
    EXPECT_EQ(Floats(v4, 4), (std::vector<float>{7, 8, 3, 4}));
    // A matrix array of 20 elements sets one matrix.
    const int32_t mats = GR_Shader_FindUniform(Shader_Lookup(0), "mats");
    Value array = ArrayOf({Value::Real(0),  Value::Real(1),  Value::Real(2),  Value::Real(3),  Value::Real(4),
                           Value::Real(5),  Value::Real(6),  Value::Real(7),  Value::Real(8),  Value::Real(9),
                           Value::Real(10), Value::Real(11), Value::Real(12), Value::Real(13), Value::Real(14),
                           Value::Real(15), Value::Real(16), Value::Real(17), Value::Real(18), Value::Real(19)});
    CallByName("shader_set_uniform_matrix_array", {Value::Real(mats), array});
    const std::vector<float> first = Floats(mats, 32);
    EXPECT_EQ(first[15], 15.0f);
    EXPECT_EQ(first[16], 0.0f) << "the second matrix is untouched";
}

TEST_F(GpuShaderTest, FloatBufferReadsAreBoundedInSixtyFourBits)
{
    Apply(kVS, kFS);
    const int32_t v4 = GR_Shader_FindUniform(Shader_Lookup(0), "v4");
    const float bytes[4] = {5, 6, 7, 8};
    const int32_t buffer = Buffer_Create(16, 0, 1);
    ASSERT_GE(buffer, 0);
    std::memcpy(Buffer_GetFromIndex(buffer)->Data(), bytes, sizeof bytes);
    auto call = [&](double offset, double count) {
        return RaisedByName("shader_set_uniform_f_buffer",
                            {Value::Real(v4), Value::Ref(REFTYPE_BUFFER, buffer), Value::Real(offset), Value::Real(count)});
    };
    EXPECT_EQ(call(4, 4), "Illegal Buffer Count 4. Trying to read outside of the buffer.");
    EXPECT_EQ(call(0, 0), "Illegal Buffer Count 0. Trying to read outside of the buffer.");
    // offset + 4 x count past 2^32 wraps in 32 bits; it must still be refused.
    EXPECT_EQ(call(0, 1073741824.0), "Illegal Buffer Count 1073741824. Trying to read outside of the buffer.");
    EXPECT_EQ(call(-4, 1), "Illegal Buffer Offset -4");
    EXPECT_EQ(RaisedByName("shader_set_uniform_f_buffer",
                           {Value::Real(v4), Value::Real(77), Value::Real(0), Value::Real(1)}),
              "Illegal Buffer Index 77");
    EXPECT_EQ(call(4, 3), "");
    EXPECT_EQ(Floats(v4, 3), (std::vector<float>{6, 7, 8}));
    Buffer_Delete(buffer);
}

TEST_F(GpuShaderTest, SquareMatricesAreTransposedOnlyForTypeOne)
{
    for (int32_t type : {1, 2}) {
        SCOPED_TRACE(type);
        Apply(kVS, kFS, type);
        const int32_t m = GR_Shader_FindUniform(Shader_Lookup(0), "m");
        ASSERT_GE(m, 0);
        float values[16];
        for (int i = 0; i < 16; ++i) values[i] = static_cast<float>(i);
        GR_Shader_SetUniformMatrices(m, 1, values);
        const std::vector<float> expected = type == 1 ? std::vector<float>{0, 4, 8, 12} : std::vector<float>{0, 1, 2, 3};
        EXPECT_EQ(Floats(m, 4), expected);
    }
}

TEST_F(GpuShaderTest, InputLayoutsAreMadeOncePerFormat)
{
    Apply(kVS, kFS);
    Quad(0, 0, 4, 4, 0xFFFFFFFFu);
    VertexBuilder_Flush();
    Quad(0, 0, 4, 4, 0xFFFFFFFFu);
    VertexBuilder_Flush();
    EXPECT_EQ(Shader()->layouts.size(), 1u);
    EXPECT_NE(Shader()->layouts[0].layout, 0u);

    // A shader reading texture coordinates cannot be fed by format 16.
    Apply(kTexcoordVS, kTexcoordFS);
    ClearConsole();
    Quad(0, 0, 4, 4, 0xFFFFFFFFu);
    VertexBuilder_Flush();
    Quad(0, 0, 4, 4, 0xFFFFFFFFu);
    VertexBuilder_Flush();
    EXPECT_EQ(Console(),
              "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n"
              "Draw failed due to invalid input layout\n"
              "Draw failed due to invalid input layout\n");
}

TEST_F(GpuShaderTest, CompileAndLinkFailuresBecomeCompileText)
{
    Load({GlslAsset("broken_fs", kVS, "#version 330 core\nvoid main() { nonsense; }\n"),
          GlslAsset("broken_vs", "#version 330 core\nvoid main() { oops }\n", kFS)});
    EXPECT_TRUE(Shader_Lookup(0)->hasCompileText);
    EXPECT_EQ(Shader_Lookup(0)->failingStage, 1);
    EXPECT_FALSE(Shader_Lookup(0)->compileText.empty());
    EXPECT_EQ(Shader_Lookup(1)->failingStage, 0);
    EXPECT_EQ(CallByName("shader_is_compiled", {Value::Real(1)})->real, 0.0);
    EXPECT_EQ(RaisedByName("shader_set", {Value::Real(0)}), Shader_Lookup(0)->compileText);
}

TEST_F(GpuShaderTest, DeviceLossKeepsUniformValues)
{
    Apply(kVS, kFS);
    const int32_t v4 = GR_Shader_FindUniform(Shader_Lookup(0), "v4");
    const float four[4] = {1, 2, 3, 4};
    GR_Shader_SetUniformF(v4, 4, four);
    GR_Shader_ReleaseAll();
    EXPECT_EQ(Shader()->program, 0u);
    GR_Shader_RecreateAll();
    EXPECT_NE(Shader()->program, 0u);
    EXPECT_EQ(Floats(v4, 4), (std::vector<float>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace brennik::test
