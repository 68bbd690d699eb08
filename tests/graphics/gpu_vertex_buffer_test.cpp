// Script vertex buffers drawn on a headless GL context: frozen and unfrozen
// buffers give the same pixels, fans go through the batch, user formats
// draw with the built-in programs, and the texture-repeat built-ins reach
// the sampler. Skipped when no context can be made.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "draw_bindings_double.h"
#include "graphics/function_gpu.h"
#include "graphics/state_objects.h"
#include "graphics/vertex/vertex_buffer.h"
#include "graphics/vertex/vertex_buffer_builtins.h"
#include "graphics/vertex/vertex_format.h"
#include "graphics/vertex/vertex_format_builtins.h"
#include "graphics/vertex_builder.h"
#include "graphics_test_support.h"
#include "platform/gfx/gfx_device.h"
#include "runtime/function_registry.h"

namespace brennik::test {
namespace {

constexpr int32_t W = 32;
constexpr int32_t H = 32;
using Rgba = std::array<int, 4>;
constexpr Rgba kBlack = {0, 0, 0, 255};
constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};

Value R(double d) { return Value::Real(d); }

class GpuVertexBufferTest : public GraphicsStateTest {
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
        GraphicsStateTest::SetUp();
        if (s_device == nullptr) GTEST_SKIP() << "no GL context: " << s_reason;
        ASSERT_TRUE(GfxDevice_MakeCurrent(s_device));
        Graphics_Seams().deviceExists = [] { return true; };
        // Texture value 1 names the test's texture; -1 none.
        Graphics_Seams().resolveTextureValue = [](const RValue& value, bool* known) -> D3DTexture* {
            const double v = RValue_ToReal(&value);
            *known = v == -1.0 || v == 1.0;
            return v == 1.0 ? DrawBindingsDouble::FakeTexture(1) : nullptr;
        };
        Function_Clear();
        Function_GPU_Init();
        Function_VertexFormat_Init();
        Function_VertexBuffer_Init();
        VertexBuffer_FreeAll();
        VertexFormat_ResetAll();
        VertexBuilder_ResetState();
        ASSERT_TRUE(StateObjects_Create());
        ASSERT_TRUE(VertexBuilder_CreateBuiltinShaders()) << Console();
        target = GfxTest_CreateTarget(W, H);
        ASSERT_NE(target, 0u);
        const uint8_t white[4] = {255, 255, 255, 255};
        whiteTexture = GfxTest_CreateTexture(1, 1, white);
        const uint8_t redGreen[8] = {255, 0, 0, 255, 0, 255, 0, 255};
        texture = GfxTest_CreateTexture(2, 1, redGreen);
        DrawBindingsDouble::InstallGpu(target, W, H);
        DrawBindingsDouble::SetWhite(whiteTexture);
        DrawBindingsDouble::MapTexture(DrawBindingsDouble::FakeTexture(1), texture);
        GfxPipeline_SetViewport(0, 0, W, H);
        GfxPipeline_SetScissor(0, 0, W, H);
        RenderStateManager::Init();
        RenderState_SetDefaults();
        Draw_SetTexture(0, nullptr);
        VertexBuilder_Flush();
        RenderStateManager::ApplyAllStates();
        GR_SetView2D(0, 0, W, H, 0);
        Clear();
    }

    void TearDown() override
    {
        if (s_device != nullptr) {
            VertexBuilder_Flush();
            VertexBuffer_FreeAll();
            VertexFormat_ResetAll();
            VertexBuilder_FreeAll();
            StateObjects_Destroy();
            GfxTest_DestroyTexture(texture);
            GfxTest_DestroyTexture(whiteTexture);
            GfxTest_DestroyTarget(target);
            VertexBuilder_ResetState();
            DrawBindingsDouble::Reset();
        }
        Function_Clear();
        GraphicsStateTest::TearDown();
    }

    static void Clear() { GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7); }

    Rgba Pixel(int32_t x, int32_t y)
    {
        VertexBuilder_Flush();
        uint8_t p[4] = {};
        EXPECT_TRUE(GfxTest_ReadPixels(target, x, y, 1, 1, p));
        return {p[0], p[1], p[2], p[3]};
    }

    static Value Format(std::initializer_list<const char*> adds)
    {
        CallByName("vertex_format_begin");
        for (const char* add : adds) CallByName(add);
        return CallByName("vertex_format_end");
    }

    // A buffer of (x, y) points of one colour; with normals and texture
    // coordinates (u = x / 16) when the format has them.
    static Value Shape(const Value& format, const std::vector<std::array<float, 2>>& points, uint32_t colour,
                       bool normals = false, bool uvs = false)
    {
        Value vb = CallByName("vertex_create_buffer");
        CallByName("vertex_begin", {vb, format});
        for (const auto& p : points) {
            CallByName("vertex_position", {vb, R(p[0]), R(p[1])});
            CallByName("vertex_colour", {vb, R(colour), R(1)});
            if (normals) CallByName("vertex_normal", {vb, R(0), R(0), R(1)});
            if (uvs) CallByName("vertex_texcoord", {vb, R(p[0] / 16), R(0.5)});
        }
        CallByName("vertex_end", {vb});
        return vb;
    }

    static inline GfxDevice* s_device = nullptr;
    static inline std::string s_reason;
    GfxTargetId target = 0;
    GfxTextureId whiteTexture = 0;
    GfxTextureId texture = 0;
};

// The left half of the target as two triangles.
const std::vector<std::array<float, 2>> kLeftHalf = {{0, 0}, {16, 0}, {0, 32}, {16, 0}, {16, 32}, {0, 32}};

TEST_F(GpuVertexBufferTest, AFrozenBufferDrawsTheUnfrozenOnesPixels)
{
    const Value format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    Value vb = Shape(format, kLeftHalf, 0x0000FF);
    CallByName("vertex_submit", {vb, R(PR_TRIANGLELIST), R(-1)});
    const Rgba left = Pixel(8, 16), right = Pixel(24, 16);
    EXPECT_EQ(left, kRed);
    EXPECT_EQ(right, kBlack);

    Clear();
    EXPECT_EQ(CallByName("vertex_freeze", {vb})->real, 0.0);
    VertexBuilder_ResetBatchCount();
    CallByName("vertex_submit", {vb, R(PR_TRIANGLELIST), R(-1)});
    EXPECT_EQ(Pixel(8, 16), left);
    EXPECT_EQ(Pixel(24, 16), right);
    EXPECT_EQ(VertexBuilder_BatchCount(), 1);

    // From vertex 3 on: only the second triangle (lower right of the half).
    Clear();
    CallByName("vertex_submit_ext", {vb, R(PR_TRIANGLELIST), R(-1), R(3), R(-1)});
    EXPECT_EQ(Pixel(14, 28), kRed);
    EXPECT_EQ(Pixel(2, 2), kBlack);
}

TEST_F(GpuVertexBufferTest, AnUnfrozenFanAndAFormatOfOtherUsagesDraw)
{
    const Value format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    Value fan = Shape(format, {{16, 16}, {0, 0}, {32, 0}, {32, 32}, {0, 32}}, 0x00FF00);
    CallByName("vertex_submit", {fan, R(PR_TRIANGLEFAN), R(-1)});
    EXPECT_EQ(Pixel(16, 4), kGreen);
    EXPECT_EQ(Pixel(16, 28), kGreen);
    EXPECT_EQ(Pixel(3, 16), kBlack);

    // Position, colour and normal (usage mask 14): the position-colour pair.
    Clear();
    const Value withNormal =
        Format({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_normal"});
    EXPECT_EQ(VertexFormat_Find(static_cast<uint32_t>(Ref_Index(withNormal.get())))->usageMask, 14u);
    Value vb = Shape(withNormal, kLeftHalf, 0x0000FF, true);
    ClearConsole();
    CallByName("vertex_submit", {vb, R(PR_TRIANGLELIST), R(-1)});
    EXPECT_EQ(Pixel(8, 16), kRed);
    EXPECT_EQ(Console().find("invalid input layout"), std::string::npos) << Console();
}

TEST_F(GpuVertexBufferTest, TextureRepeatWrapsOrClampsCoordinatesPastOne)
{
    const Value format =
        Format({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    // u runs 0 .. 2 across the target over a texture red | green.
    Value vb = Shape(format, {{0, 0}, {32, 0}, {0, 32}, {32, 0}, {32, 32}, {0, 32}}, 0xFFFFFF, false, true);
    CallByName("gpu_set_texfilter", {Value::Bool(false)});
    CallByName("gpu_set_texrepeat", {Value::Bool(true)});
    CallByName("vertex_submit", {vb, R(PR_TRIANGLELIST), R(1)});
    EXPECT_EQ(Pixel(4, 16), kRed);
    EXPECT_EQ(Pixel(20, 16), kRed) << "u = 1.25 wraps to the first texel";
    Clear();
    CallByName("gpu_set_texrepeat", {Value::Bool(false)});
    CallByName("vertex_submit", {vb, R(PR_TRIANGLELIST), R(1)});
    EXPECT_EQ(Pixel(20, 16), kGreen) << "u = 1.25 clamps to the last texel";
}

}  // namespace
}  // namespace brennik::test
