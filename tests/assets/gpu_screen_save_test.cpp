// Saving the screen and surfaces as PNG on the headless device, decoded
// again with the engine's PNG reader: screen_save's rectangle and opaque
// alpha, screen_save_part's clipping, surface_save keeping alpha, and
// surface screenshots and saves of sizes that cannot be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "assets/images/bitmap.h"
#include "assets/images/png_codec.h"
#include "assets/surface_draw_builtins.h"
#include "assets/texture_pages.h"
#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "data/files/file_roots.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/primitives.h"
#include "graphics/surfaces/surfaces.h"
#include "runtime/memory_manager.h"
#include "support/gpu_fixture.h"
#include "support/runtime_fixture.h"

namespace brennik::test {
namespace {

namespace fs = std::filesystem;

class GpuScreenSave : public GpuFixture {
protected:
    void SetUp() override
    {
        GpuFixture::SetUp();
        TexturePages_InstallSeams();
        DrawState_Reset();
        Primitives_Reset();
        Surfaces_ResetState();
        char pattern[] = "/tmp/brennik-shots-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        save = pattern;
        FileRoots_Reset();
        FileRoots_OverrideSaveDirectory(save.c_str());
        hooks = ScreenSave_Hooks();
        ScreenSave_Hooks().appSurfaceRect = [](int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
            *x1 = 32;
            *y1 = 8;
            *x2 = 96;
            *y2 = 40;
        };
        ScreenSave_Hooks().clientSize = [](int32_t* w, int32_t* h) {
            *w = 128;
            *h = 64;
        };
    }
    void TearDown() override
    {
        ScreenSave_Hooks() = hooks;
        Buffer_FreeTable();
        GpuFixture::TearDown();
        GR_Texture_FreeAll();
        Surfaces_ResetState();
        DrawState_Reset();
        FileRoots_Reset();
        fs::remove_all(save);
    }

    // The decoded pixels of a PNG (0xAABBGGRR), with its size.
    static std::vector<uint32_t> Decode(const std::vector<uint8_t>& png, int32_t* w, int32_t* h)
    {
        *w = *h = 0;
        uint32_t* pixels = PNG_DecodeToBlock(png.data(), png.size(), 1, w, h);
        if (pixels == nullptr) return {};
        std::vector<uint32_t> out(pixels, pixels + static_cast<size_t>(*w) * static_cast<size_t>(*h));
        MemoryManager_Free(pixels);
        return out;
    }
    std::vector<uint32_t> DecodeFile(const char* name, int32_t* w, int32_t* h)
    {
        std::ifstream in(save / name, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return Decode(bytes, w, h);
    }

    static Value Call(BuiltinFunction f, std::vector<Value> args)
    {
        std::vector<RValue> raw;
        for (Value& a : args) raw.push_back(*a.get());
        Value result;
        f(result.get(), nullptr, nullptr, static_cast<int>(raw.size()), raw.data());
        return result;
    }

    fs::path save;
    ScreenSaveHooks hooks;
};

TEST_F(GpuScreenSave, TheScreenIsSavedOpaqueFromTheApplicationSurfacesRectangle)
{
    GPU_START_OR_SKIP(128, 64);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_Draw_ClearAlpha(0xFF0000, 0.5f);  // blue, half transparent
    GR_Draw_SetColour(0x0000FF);          // red
    GR_Draw_Rectangle(48, 0, 127, 63, false);

    Call(F_ScreenSave, {Value::String("shot.png")});
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels = DecodeFile("shot.png", &w, &h);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 32);
    EXPECT_EQ(pixels[0], 0xFFFF0000u) << "blue at the rectangle's left, alpha forced to 255";
    EXPECT_EQ(pixels[8], 0xFFFF0000u);
    EXPECT_EQ(pixels[static_cast<size_t>(10 * w + 30)], 0xFF0000FFu) << "screen x 62 is under the red rectangle";

    Call(F_ScreenSavePart, {Value::String("part.png"), Value::Real(-10), Value::Real(0), Value::Real(100),
                            Value::Real(50)});
    pixels = DecodeFile("part.png", &w, &h);
    EXPECT_EQ(w, 90) << "moved to x 0 and shrunk by the same";
    EXPECT_EQ(h, 50);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[60], 0xFF0000FFu);

    for (const auto& r : {std::vector<double>{200, 0, 10, 10}, {0, 0, 0, 10}, {-50, 0, 40, 10}}) {
        Call(F_ScreenSavePart, {Value::String("none.png"), Value::Real(r[0]), Value::Real(r[1]), Value::Real(r[2]),
                                Value::Real(r[3])});
        EXPECT_FALSE(fs::exists(save / "none.png")) << r[0] << " " << r[2];
    }
}

TEST_F(GpuScreenSave, ASurfaceIsSavedWithItsAlpha)
{
    GPU_START_OR_SKIP(32, 32);
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int32_t s = GR_Surface_Create(4, 2, -1, 6);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s, -1));
    GR_Draw_ClearAlpha(0x0000FF, 0.5f);
    ASSERT_TRUE(GR_Surface_ResetTarget());

    const int32_t buffer = Buffer_Create(1, buffer_grow, 1);
    Call(F_SurfaceSave, {Value::Ref(REFTYPE_SURFACE, s), Value::Ref(REFTYPE_BUFFER, buffer)});
    IBuffer* written = Buffer_GetFromIndex(buffer);
    ASSERT_NE(written, nullptr);
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels =
        Decode(std::vector<uint8_t>(written->Data(), written->Data() + written->UsedSize()), &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    ASSERT_EQ(pixels.size(), 8u);
    for (uint32_t p : pixels) {
        EXPECT_EQ(p & 0xFFFFFF, 0x0000FFu);
        EXPECT_NEAR(static_cast<double>(p >> 24), 127.5, 1.0) << "the surface's alpha is kept";
    }

    // A request too large to read, or of no size, writes nothing.
    const int32_t used = written->UsedSize();
    for (const auto& r : {std::vector<double>{0, 0, 2147483647, 2147483647}, {0, 0, -4, 2}, {0, 0, 65536, 65536}}) {
        Call(F_SurfaceSavePart, {Value::Ref(REFTYPE_SURFACE, s), Value::Ref(REFTYPE_BUFFER, buffer),
                                 Value::Real(r[0]), Value::Real(r[1]), Value::Real(r[2]), Value::Real(r[3])});
        EXPECT_EQ(written->UsedSize(), used) << r[2];
        EXPECT_EQ(GR_Surface_Screenshot_Part(s, static_cast<int32_t>(r[0]), static_cast<int32_t>(r[1]),
                                             static_cast<int32_t>(r[2]), static_cast<int32_t>(r[3])),
                  nullptr);
    }

    // Half outside: a full-size bitmap, transparent black where the surface is not.
    std::unique_ptr<TBitmap> shot = GR_Surface_Screenshot_Part(s, -2, 0, 4, 2);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetWidth(), 4);
    EXPECT_EQ(shot->GetHeight(), 2);
    uint32_t left = 1, right = 0;
    std::memcpy(&left, shot->FirstPixel(), 4);
    std::memcpy(&right, shot->FirstPixel() + 12, 4);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(right & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
}  // namespace brennik::test
