// Surfaces on the headless device: the first-use clear, the stack and its
// errors, read-back of colour and depth, the buffers' surface path, and
// the surface built-ins' own refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "assets/surface_draw_builtins.h"
#include "assets/texture_pages.h"
#include "data/buffers/buffer_graphics.h"
#include "data/types/type_functions.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"
#include "graphics/surfaces/surface_builtins.h"
#include "graphics/surfaces/surface_pixels.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/textures/render_targets.h"
#include "graphics/textures/texture_copy.h"
#include "graphics/vertex/vertex_buffer.h"
#include "graphics/vertex_builder.h"
#include "runtime/array.h"
#include "runtime/memory_manager.h"
#include "support/gpu_fixture.h"
#include "support/runtime_fixture.h"

namespace brennik::test {
namespace {

class GpuSurfaces : public GpuFixture {
protected:
    void SetUp() override
    {
        GpuFixture::SetUp();
        TexturePages_InstallSeams();
        VertexBuffer_InstallSeams();
        DrawState_Reset();
        Primitives_Reset();
        Surfaces_ResetState();
    }
    void TearDown() override
    {
        GpuFixture::TearDown();
        GR_Texture_FreeAll();
        Surfaces_ResetState();
        DrawState_Reset();
    }
    static uint32_t Pixel(int32_t id, int32_t x, int32_t y)
    {
        std::unique_ptr<uint8_t[]> p = Graphics_ReadTextureRegion(GR_Surface_GetD3D(id), x, y, 1, 1);
        uint32_t v = 0;
        if (p != nullptr) std::memcpy(&v, p.get(), 4);
        return v;
    }
    // Fills the current target's whole surface with a colour through the batch.
    static void Fill(uint32_t abgr)
    {
        GR_Draw_ClearAlpha(abgr & 0xFFFFFF, static_cast<float>(abgr >> 24) / 255.0f);
    }
};

Value Call(void (*f)(RValue*, CInstance*, CInstance*, int, RValue*), std::vector<Value> args = {})
{
    std::vector<RValue> raw;
    for (Value& a : args) raw.push_back(*a.get());
    Value result;
    f(result.get(), nullptr, nullptr, static_cast<int>(raw.size()), raw.data());
    return result;
}

TEST_F(GpuSurfaces, ANewSurfaceIsClearedAtItsFirstUseOnly)
{
    GPU_START_OR_SKIP(32, 32);
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int32_t s = GR_Surface_Create(8, 8, -1, 6);
    ASSERT_GE(s, 0);
    // Garbage in the texture before its first use as a target.
    std::vector<uint8_t> red(8 * 8 * 4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    Graphics_BufferToTexture(red.data(), GR_Surface_GetD3D(s), 0, 0, 8, 8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GR_Surface_ResetTarget();
    EXPECT_EQ(Pixel(s, 3, 3), 0u) << "transparent black";
    auto depth = Graphics_ReadTexture(GR_Surface_GetDepthD3D(s));
    ASSERT_NE(depth, nullptr);
    EXPECT_FLOAT_EQ(depth[0], 1.0f);

    Graphics_BufferToTexture(red.data(), GR_Surface_GetD3D(s), 0, 0, 8, 8);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GR_Surface_ResetTarget();
    EXPECT_EQ(Pixel(s, 3, 3), 0xFF0000FFu) << "a second use is not cleared";
    GR_D3D_EndFrame(false);
}

TEST_F(GpuSurfaces, SettingTheSameSurfaceTwicePushesTwiceAndBindsOnce)
{
    GPU_START_OR_SKIP(32, 32);
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int32_t s = GR_Surface_Create(8, 8, -1, 6);
    const int32_t level = RenderTargets_Level();
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    EXPECT_EQ(GR_Surface_StackCount(), 2);
    EXPECT_EQ(RenderTargets_Level(), level + 1);
    EXPECT_EQ(FrameSetup_State().viewport.width, 8);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTarget(), s) << "the first reset only pops";
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTarget(), -1);
    EXPECT_EQ(RenderTargets_Level(), level);
    EXPECT_EQ(FrameSetup_State().viewport.width, 32) << "the viewport comes back";
    EXPECT_EQ(RaisedMessage([] { GR_Surface_ResetTarget(); }),
              "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    GR_D3D_EndFrame(false);
}

TEST_F(GpuSurfaces, TheStacksFillUpWithTheirOwnErrors)
{
    GPU_START_OR_SKIP(32, 32);
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int32_t s = GR_Surface_Create(4, 4, -1, 6);
    for (int i = 0; i < kSurfaceStackLevels; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    EXPECT_EQ(RaisedMessage([&] { GR_Surface_SetTarget(0, s, -1); }),
              "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    while (GR_Surface_StackCount() > 0) GR_Surface_ResetTarget();

    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(GR_Surface_Create(4, 4, -1, 6));
    std::string message;
    for (int i = 0; i < 9 && message.empty(); ++i)
        message = RaisedMessage([&] { GR_Surface_SetTarget(0, ids[i], -1); });
    EXPECT_EQ(message,
              "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(GR_Surface_StackCount(), 9) << "the failed set keeps its entry";
    EXPECT_EQ(RaisedMessage([&] { Call(F_SurfaceFree, {Value::Ref(REFTYPE_SURFACE, ids[0])}); }),
              "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
              "surface stack.");
    while (GR_Surface_StackCount() > 0) GR_Surface_ResetTarget();
    GR_D3D_EndFrame(false);
}

TEST_F(GpuSurfaces, StageOneSetsPushNothingAndComeBackAtTheNextReset)
{
    GPU_START_OR_SKIP(32, 32);
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int32_t a = GR_Surface_Create(4, 4, -1, 6);
    const int32_t b = GR_Surface_Create(4, 4, -1, 6);
    ASSERT_TRUE(GR_Surface_SetTarget(0, a, -1));
    ASSERT_TRUE(GR_Surface_SetTarget(1, b, -1));
    EXPECT_EQ(GR_Surface_StackCount(), 1);
    EXPECT_EQ(GR_Surface_GetTargetExt(1), b);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTargetExt(1), -1);
    EXPECT_EQ(GR_Surface_StackCount(), 0);
    GR_D3D_EndFrame(false);
}

TEST_F(GpuSurfaces, DepthReadsBackAndWritesAreClampedKeepingStencil)
{
    GPU_START_OR_SKIP(16, 16);
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int32_t s = GR_Surface_Create(2, 2, -1, 6);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GR_Surface_ResetTarget();
    const float values[4] = {1.5f, -3.0f, 0.5f, 1.0f};
    ASSERT_TRUE(Graphics_WriteDepthTexture(values, GR_Surface_GetDepthD3D(s)));
    auto depth = Graphics_ReadTexture(GR_Surface_GetDepthD3D(s));
    ASSERT_NE(depth, nullptr);
    EXPECT_FLOAT_EQ(depth[0], 1.0f);
    EXPECT_FLOAT_EQ(depth[1], 0.0f);
    EXPECT_NEAR(depth[2], 0.5f, 1e-6);
    GR_D3D_EndFrame(false);
}

TEST_F(GpuSurfaces, PixelsReadBackByFormatAndThroughTheBuffers)
{
    GPU_START_OR_SKIP(16, 16);
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int32_t s = GR_Surface_Create(4, 4, -1, 6);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GR_Draw_ClearAlpha(0x0000FF, 1.0f);
    GR_Surface_ResetTarget();
    Value pixel = Call(F_SurfaceGetPixelExt, {Value::Ref(REFTYPE_SURFACE, s), Value::Real(1), Value::Real(1)});
    EXPECT_EQ(pixel->real, 4278190335.0) << "opaque red with alpha";
    pixel = Call(F_SurfaceGetPixel, {Value::Ref(REFTYPE_SURFACE, s), Value::Real(1), Value::Real(1)});
    EXPECT_EQ(pixel->real, 255.0);

    const BufferGraphicsInterface* graphics = BufferGraphics_Get();
    ASSERT_NE(graphics, nullptr);
    int32_t rowBytes = 0, rows = 0;
    ASSERT_TRUE(graphics->surfaceLayout(s, false, &rowBytes, &rows));
    EXPECT_EQ(rowBytes * rows, 64);
    uint8_t* block = graphics->readSurface(s, false);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; i += 4) EXPECT_EQ(block[i], 255);
    block[0] = 0;  // write one pixel back changed
    ASSERT_TRUE(graphics->writeSurface(s, false, block));
    MemoryManager_Free(block);
    EXPECT_EQ(Pixel(s, 0, 0), 0xFF000000u);
    EXPECT_TRUE(Ref_IsValid(REFTYPE_SURFACE, s)) << "an id handed out parses";

    const int32_t f = GR_Surface_Create(2, 2, -1, 14);
    ASSERT_TRUE(GR_Surface_SetTarget(0, f, -1));
    GR_Draw_ClearAlpha(0xFFFFFF, 0.5f);
    GR_Surface_ResetTarget();
    pixel = Call(F_SurfaceGetPixel, {Value::Ref(REFTYPE_SURFACE, f), Value::Real(0), Value::Real(0)});
    ASSERT_EQ(pixel.kind(), static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(pixel->arr->length, 3);
    pixel = Call(F_SurfaceGetPixelExt, {Value::Ref(REFTYPE_SURFACE, f), Value::Real(0), Value::Real(0)});
    EXPECT_EQ(pixel->arr->length, 4);
    GR_D3D_EndFrame(false);
}

TEST_F(GpuSurfaces, ReadingPartOfASurfaceOutsideGivesTransparentBlackAndHugeSizesReadNothing)
{
    GPU_START_OR_SKIP(16, 16);
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int32_t s = GR_Surface_Create(4, 4, -1, 6);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GR_Draw_ClearAlpha(0x00FF00, 1.0f);
    GR_Surface_ResetTarget();
    std::unique_ptr<uint8_t[]> part = GR_Surface_ReadPart(s, -2, -2, 4, 4);
    ASSERT_NE(part, nullptr);
    uint32_t corner, inside;
    std::memcpy(&corner, part.get(), 4);
    std::memcpy(&inside, part.get() + (3 * 4 + 3) * 4, 4);
    EXPECT_EQ(corner, 0u);
    EXPECT_EQ(inside, 0xFF00FF00u);
    EXPECT_NE(GR_Surface_ReadPart(s, 10, 10, 4, 4), nullptr) << "wholly outside: all transparent";
    EXPECT_EQ(GR_Surface_ReadPart(s, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF), nullptr);
    EXPECT_EQ(GR_Surface_ReadPart(s, 0, 0, -5, 4), nullptr);
    GR_D3D_EndFrame(false);
}

TEST_F(GpuSurfaces, CopiesKeepTheSourceAlpha)
{
    GPU_START_OR_SKIP(16, 16);
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int32_t from = GR_Surface_Create(4, 4, -1, 6);
    const int32_t to = GR_Surface_Create(4, 4, -1, 6);
    ASSERT_TRUE(GR_Surface_SetTarget(0, from, -1));
    GR_Draw_ClearAlpha(0xFF0000, 0.5f);
    GR_Surface_ResetTarget();
    Call(F_SurfaceCopy, {Value::Ref(REFTYPE_SURFACE, to), Value::Real(0), Value::Real(0),
                         Value::Ref(REFTYPE_SURFACE, from)});
    EXPECT_EQ(Pixel(to, 2, 2) >> 24, 127u);
    EXPECT_EQ(Pixel(to, 2, 2) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(GR_Surface_StackCount(), 0);
    GR_D3D_EndFrame(false);
}

TEST_F(GpuSurfaces, SurfaceBuiltinsRefuseBadArguments)
{
    GPU_START_OR_SKIP(16, 16);
    EXPECT_EQ(RaisedMessage([] { Call(F_SurfaceCreate, {Value::Real(4), Value::Real(4), Value::Real(8)}); }),
              "Surface can't be created with format 8\n");
    EXPECT_EQ(RaisedMessage([] { Call(F_SurfaceCreate, {Value::Real(0), Value::Real(4)}); }),
              "Can't create a surface with either a width or height with a value less than or equal to zero");
    EXPECT_EQ(Call(F_SurfaceExists, {Value::Undefined()})->real, 0.0);
    Call(F_SurfaceFree, {Value::Undefined()});

    const int32_t app = GR_Surface_Create(16, 16, -1, 6);
    GR_Surface_SetApplicationSurface(app);
    EXPECT_EQ(Call(F_SurfaceResize, {Value::Ref(REFTYPE_SURFACE, app), Value::Real(8192), Value::Real(8192)})->real,
              1.0);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(GR_Surface_TakeApplicationResize(&w, &h));
    EXPECT_EQ(w, 8192);
    EXPECT_EQ(RaisedMessage([&] {
                  Call(F_SurfaceResize, {Value::Ref(REFTYPE_SURFACE, app), Value::Real(8193), Value::Real(8)});
              }),
              "Invalid surface dimensions");
    ASSERT_TRUE(GR_Surface_Resize(app, 8, 6));
    EXPECT_EQ(GR_Surface_GetWidth(app), 8) << "the same id, the new size";
    EXPECT_EQ(GR_Surface_GetHeight(app), 6);
    EXPECT_EQ(RaisedMessage([] { Call(F_SurfaceGetPixel, {Value::Real(999), Value::Real(0), Value::Real(0)}); }),
              "Trying to use non-existing surface.");
}

}  // namespace
}  // namespace brennik::test

namespace brennik::test {
namespace {

TEST_F(GpuSurfaces, ASurfaceDrawsIntoAnotherAndOnlyRgba8SurfacesSave)
{
    GPU_START_OR_SKIP(16, 16);
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int32_t from = GR_Surface_Create(4, 4, -1, 6);
    const int32_t to = GR_Surface_Create(8, 8, -1, 6);
    ASSERT_TRUE(GR_Surface_SetTarget(0, from, -1));
    GR_Draw_ClearAlpha(0x0000FF, 1.0f);
    GR_Surface_ResetTarget();
    ASSERT_TRUE(GR_Surface_SetTarget(0, to, -1));
    GR_Draw_ClearAlpha(0, 0.0f);
    EXPECT_FALSE(GR_Surface_DrawStretched(from, 0, 0, 0, 8, 0xFFFFFF, 1)) << "no width: nothing drawn";
    EXPECT_TRUE(GR_Surface_DrawStretched(from, 0, 0, 8, 4, 0xFFFFFF, 1));
    GR_Surface_ResetTarget();
    EXPECT_EQ(Pixel(to, 7, 3), 0xFF0000FFu) << "stretched across";
    EXPECT_EQ(Pixel(to, 7, 5), 0u);
    EXPECT_EQ(RaisedMessage([] { GR_Surface_DrawPart(999, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1); }),
              "Trying to use non-existing surface.");

    const int32_t f = GR_Surface_Create(2, 2, -1, 15);
    EXPECT_EQ(RaisedMessage([&] {
                  Call(F_SurfaceSave, {Value::Ref(REFTYPE_SURFACE, f), Value::String("a.png")});
              }),
              "F_SurfaceSave: surface format is surface_rgba32float but must be surface_rgba8unorm");
    GR_D3D_EndFrame(false);
}

}  // namespace
}  // namespace brennik::test
