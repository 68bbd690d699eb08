// The draw batch on a real (headless) GL context: pixels drawn through
// VertexBuilder_AllocVerts into a framebuffer of the test's own, with the
// engine's render states. Skipped when no context can be made.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "draw_bindings_double.h"
#include "graphics/state_objects.h"
#include "graphics/vertex_builder.h"
#include "graphics_test_support.h"
#include "platform/gfx/gfx_device.h"

namespace brennik::test {
namespace {

constexpr int32_t W = 32;
constexpr int32_t H = 32;
using Rgba = std::array<int, 4>;

class GpuBatchTest : public GraphicsStateTest {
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
        VertexBuilder_ResetState();
        ASSERT_TRUE(StateObjects_Create());
        ASSERT_TRUE(VertexBuilder_CreateBuiltinShaders()) << Console();
        target = GfxTest_CreateTarget(W, H);
        ASSERT_NE(target, 0u);
        const uint8_t white[4] = {255, 255, 255, 255};
        whiteTexture = GfxTest_CreateTexture(1, 1, white);
        DrawBindingsDouble::InstallGpu(target, W, H);
        DrawBindingsDouble::SetWhite(whiteTexture);
        GfxPipeline_SetViewport(0, 0, W, H);
        GfxPipeline_SetScissor(0, 0, W, H);
        // As the device's start-up leaves it.
        RenderStateManager::Init();
        RenderState_SetDefaults();
        RenderStateManager::SetRenderState(RS_BLENDENABLE, 1);
        Draw_SetTexture(0, nullptr);
        VertexBuilder_Flush();
        RenderStateManager::ApplyAllStates();
        GR_SetView2D(0, 0, W, H, 0);
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
        // A store that has seen a few draws (a fresh one is too small for two quads).
        VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_FORMAT_TEX_COLOUR_POS, 64);
        VertexBuilder_ReturnVerts(64);
        VertexBuilder_Flush();
    }

    void TearDown() override
    {
        if (s_device != nullptr) {
            VertexBuilder_Flush();
            VertexBuilder_FreeAll();
            StateObjects_Destroy();
            for (GfxTextureId t : textures) GfxTest_DestroyTexture(t);
            GfxTest_DestroyTexture(whiteTexture);
            GfxTest_DestroyTarget(target);
            VertexBuilder_ResetState();
            DrawBindingsDouble::Reset();
        }
        GraphicsStateTest::TearDown();
    }

    // A fake device texture standing for a GL texture of the given pixels.
    D3DTexture* Texture(int index, int32_t w, int32_t h, std::vector<uint8_t> rgba)
    {
        const GfxTextureId id = GfxTest_CreateTexture(w, h, rgba.data());
        textures.push_back(id);
        D3DTexture* fake = DrawBindingsDouble::FakeTexture(index);
        DrawBindingsDouble::MapTexture(fake, id);
        return fake;
    }

    // A format-24 quad in view units.
    static void Quad(float x0, float y0, float x1, float y1, uint32_t colour, D3DTexture* texture = nullptr,
                     float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1, float z = 0)
    {
        auto* v = static_cast<VertexTexColourPos*>(
            VertexBuilder_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_FORMAT_TEX_COLOUR_POS, 6));
        const VertexTexColourPos a{u0, v0, colour, x0, y0, z}, b{u1, v0, colour, x1, y0, z},
            c{u0, v1, colour, x0, y1, z}, d{u1, v1, colour, x1, y1, z};
        v[0] = a;
        v[1] = b;
        v[2] = c;
        v[3] = b;
        v[4] = d;
        v[5] = c;
    }

    Rgba Pixel(int32_t x, int32_t y)
    {
        VertexBuilder_Flush();
        uint8_t p[4] = {};
        EXPECT_TRUE(GfxTest_ReadPixels(target, x, y, 1, 1, p));
        return {p[0], p[1], p[2], p[3]};
    }

    static inline GfxDevice* s_device = nullptr;
    static inline std::string s_reason;
    GfxTargetId target = 0;
    GfxTextureId whiteTexture = 0;
    std::vector<GfxTextureId> textures;
};

constexpr Rgba kBlack = {0, 0, 0, 255};
constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};
constexpr Rgba kBlue = {0, 0, 255, 255};

TEST_F(GpuBatchTest, QuadsOfOneTextureAreOneBatchAndAStateChangeBetweenSplitsThem)
{
    VertexBuilder_ResetBatchCount();
    Quad(0, 0, 16, 32, 0xFF0000FFu);
    Quad(16, 0, 32, 32, 0xFF00FF00u);
    EXPECT_EQ(Pixel(8, 16), kRed);
    EXPECT_EQ(Pixel(24, 16), kGreen);
    EXPECT_EQ(VertexBuilder_BatchCount(), 1);

    // Writes off between the two: the second quad is drawn under it.
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    VertexBuilder_ResetBatchCount();
    Quad(0, 0, 16, 32, 0xFF0000FFu);
    RenderStateManager::SetRenderState(RS_COLORWRITEENABLE, 0);
    Quad(16, 0, 32, 32, 0xFF00FF00u);
    EXPECT_EQ(Pixel(8, 16), kRed);
    EXPECT_EQ(Pixel(24, 16), kBlack);
    EXPECT_EQ(VertexBuilder_BatchCount(), 2);
}

TEST_F(GpuBatchTest, AFanCoversItsTrianglesAndAFanOfTwoNothing)
{
    auto fan = [](int n) {
        auto* v = static_cast<VertexPosColour*>(
            VertexBuilder_AllocVerts(PR_TRIANGLEFAN, nullptr, VERTEX_FORMAT_POS_COLOUR, n));
        const float xy[5][2] = {{16, 16}, {0, 0}, {32, 0}, {32, 32}, {0, 32}};
        for (int i = 0; i < n; ++i) v[i] = {xy[i][0], xy[i][1], 0.0f, 0xFF0000FFu};
    };
    fan(2);
    EXPECT_EQ(Pixel(16, 4), kBlack);
    fan(5);  // three triangles round the centre: top, right, bottom
    EXPECT_EQ(Pixel(16, 4), kRed);
    EXPECT_EQ(Pixel(28, 16), kRed);
    EXPECT_EQ(Pixel(16, 28), kRed);
    EXPECT_EQ(Pixel(3, 16), kBlack);
}

TEST_F(GpuBatchTest, AlphaTestKeepsOnlyAlphaAboveTheReference)
{
    RenderStateManager::SetRenderState(RS_BLENDENABLE, 0);
    RenderStateManager::SetRenderState(RS_ALPHATESTENABLE, 1);
    RenderStateManager::SetRenderState(RS_ALPHATESTREF, 128);
    Quad(0, 0, 10, 32, 0x7FFFFFFFu);   // 127
    Quad(10, 0, 20, 32, 0x80FFFFFFu);  // 128: not above
    Quad(20, 0, 32, 32, 0x81FFFFFFu);  // 129
    EXPECT_EQ(Pixel(5, 16), kBlack);
    EXPECT_EQ(Pixel(15, 16), kBlack);
    EXPECT_EQ(Pixel(26, 16), (Rgba{255, 255, 255, 129}));
}

TEST_F(GpuBatchTest, FogColoursAQuadAtDepthZeroUnderTheTwoDView)
{
    RenderStateManager::SetRenderState(RS_FOGCOLOR, 0x00FF00);  // 0xBBGGRR: green
    RenderStateManager::SetRenderStateFloat(RS_FOGSTART, 0.0f);
    RenderStateManager::SetRenderStateFloat(RS_FOGEND, 1.0f);
    Quad(0, 0, 16, 32, 0xFF0000FFu);
    RenderStateManager::SetRenderState(RS_FOGENABLE, 1);
    Quad(16, 0, 32, 32, 0xFF0000FFu);
    EXPECT_EQ(Pixel(8, 16), kRed);
    EXPECT_EQ(Pixel(24, 16), kGreen);
}

TEST_F(GpuBatchTest, CullModeOneRemovesClockwiseTrianglesTwoKeepsThem)
{
    const struct {
        uint32_t cull;
        Rgba clockwise, counterClockwise;
    } cases[] = {{0, kRed, kRed}, {1, kBlack, kRed}, {2, kRed, kBlack}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cull);
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
        RenderStateManager::SetRenderState(RS_CULLMODE, c.cull);
        auto* v = static_cast<VertexPosColour*>(
            VertexBuilder_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_FORMAT_POS_COLOUR, 6));
        // On screen (y down): top-left, top-right, bottom-left turns clockwise.
        v[0] = {0, 0, 0, 0xFF0000FFu};
        v[1] = {32, 0, 0, 0xFF0000FFu};
        v[2] = {0, 32, 0, 0xFF0000FFu};
        v[3] = {32, 32, 0, 0xFF0000FFu};
        v[4] = {32, 0, 0, 0xFF0000FFu};
        v[5] = {0, 32, 0, 0xFF0000FFu};
        EXPECT_EQ(Pixel(4, 4), c.clockwise);
        EXPECT_EQ(Pixel(28, 28), c.counterClockwise);
    }
}

TEST_F(GpuBatchTest, AddressModeZeroRepeatsOneSmearsTheEdgeTexel)
{
    const std::vector<uint8_t> redGreen = {255, 0, 0, 255, 0, 255, 0, 255};
    D3DTexture* across = Texture(0, 2, 1, redGreen);
    D3DTexture* down = Texture(1, 1, 2, redGreen);
    for (int32_t stage = 0; stage < 1; ++stage) {
        RenderStateManager::SetSamplerState(stage, SS_MAGFILTER, 0);
        RenderStateManager::SetSamplerState(stage, SS_MINFILTER, 0);
        RenderStateManager::SetSamplerState(stage, SS_MIPFILTER, 0);
    }
    const struct {
        int32_t id;
        uint32_t mode;
        Rgba quarters[4];
    } cases[] = {
        {SS_ADDRESSU, 0, {kRed, kGreen, kRed, kGreen}},
        {SS_ADDRESSU, 1, {kRed, kGreen, kGreen, kGreen}},
        {SS_ADDRESSV, 0, {kRed, kGreen, kRed, kGreen}},
        {SS_ADDRESSV, 1, {kRed, kGreen, kGreen, kGreen}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " mode " + std::to_string(c.mode));
        RenderStateManager::SetSamplerState(0, SS_ADDRESSU, 1);
        RenderStateManager::SetSamplerState(0, SS_ADDRESSV, 1);
        RenderStateManager::SetSamplerState(0, c.id, c.mode);
        const bool u = c.id == SS_ADDRESSU;
        Quad(0, 0, 32, 32, 0xFFFFFFFFu, u ? across : down, 0, 0, u ? 2.0f : 1.0f, u ? 1.0f : 2.0f);
        for (int q = 0; q < 4; ++q) {
            const int32_t along = q * 8 + 4;
            EXPECT_EQ(u ? Pixel(along, 16) : Pixel(16, along), c.quarters[q]) << "quarter " << q;
        }
    }
}

TEST_F(GpuBatchTest, UndefinedSourceFactorBlendsAsZero)
{
    GR_D3D_Clear(0xFFFF0000u, 1.0f, 0, 1);  // blue
    RenderStateManager::SetRenderState(RS_SRCBLEND, 12);
    RenderStateManager::SetRenderState(RS_DESTBLEND, 2);
    Quad(0, 0, 32, 32, 0xFF0000FFu);
    EXPECT_EQ(Pixel(16, 16), kBlue);
}

TEST_F(GpuBatchTest, ClearWithASmallerViewportClearsOnlyItTheFullOneAllWhateverTheScissor)
{
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(31, 31), kRed);

    GfxPipeline_SetViewport(8, 8, 16, 16);
    GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, 1);
    EXPECT_EQ(Pixel(16, 16), kGreen);
    EXPECT_EQ(Pixel(9, 9), kGreen);
    EXPECT_EQ(Pixel(4, 4), kRed);
    EXPECT_EQ(Pixel(28, 16), kRed);

    GfxPipeline_SetViewport(0, 0, W, H);
    GfxPipeline_SetScissor(0, 0, 4, 4);
    GR_D3D_Clear(0xFFFF0000u, 1.0f, 0, 1);
    EXPECT_EQ(Pixel(2, 2), kBlue);
    EXPECT_EQ(Pixel(20, 20), kBlue);
    EXPECT_EQ(Pixel(31, 31), kBlue);

    // Drawing afterwards still obeys the scissor and the restored states.
    Quad(0, 0, 32, 32, 0xFF0000FFu);
    EXPECT_EQ(Pixel(2, 2), kRed);
    EXPECT_EQ(Pixel(20, 20), kBlue);
}

TEST_F(GpuBatchTest, DrawnClearWritesDepthSoLaterDepthTestsSeeIt)
{
    // Clear depth to 0 in the viewport only; a quad at depth 0.5 then fails
    // a less-or-equal test there and passes outside.
    RenderStateManager::SetRenderState(RS_ZTESTENABLE, 1);
    GfxPipeline_SetViewport(0, 0, 16, H);
    GR_D3D_Clear(0xFF000000u, 0.0f, 0, 2);
    GfxPipeline_SetViewport(0, 0, W, H);
    GfxPipeline_SetScissor(0, 0, W, H);
    GR_SetView2D(0, 0, W, H, 0);
    auto* v = static_cast<VertexPosColour*>(
        VertexBuilder_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_FORMAT_POS_COLOUR, 4));
    // z 16000 in view space is halfway to the far plane.
    v[0] = {0, 0, 0, 0xFF0000FFu};
    v[1] = {32, 0, 0, 0xFF0000FFu};
    v[2] = {0, 32, 0, 0xFF0000FFu};
    v[3] = {32, 32, 0, 0xFF0000FFu};
    EXPECT_EQ(Pixel(8, 16), kBlack);
    EXPECT_EQ(Pixel(24, 16), kRed);
}

}  // namespace
}  // namespace brennik::test

namespace brennik::test {
namespace {

TEST_F(GpuBatchTest, BatchesSpillIntoFreshRingBuffersAndTheNextFrameReusesThem)
{
    // Three full batches of 16384 format-24 vertices (384 KiB each) cannot
    // share a 576 KiB buffer, and a buffer used this frame is only appended
    // to: three buffers. The next frame rewinds them instead of making more.
    for (int frame = 0; frame < 2; ++frame) {
        for (int batch = 0; batch < 3; ++batch) {
            auto* v = static_cast<VertexTexColourPos*>(VertexBuilder_AllocVerts(
                PR_TRIANGLELIST, DrawBindingsDouble::FakeTexture(batch), VERTEX_FORMAT_TEX_COLOUR_POS, 16384));
            for (int i = 0; i < 16384; ++i) v[i] = {0, 0, 0xFF0000FFu, 40, 40, 0};  // off the target
        }
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
        EXPECT_EQ(VertexBuilder_RingSize(), 3) << "frame " << frame;
    }
    EXPECT_EQ(Pixel(16, 16), kBlack);
}

}  // namespace
}  // namespace brennik::test
