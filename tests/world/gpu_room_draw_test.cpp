// A room drawn on the headless device: the application surface made by the
// frame, two views side by side each showing its own part of a tilemap, and
// the copy to the back buffer. Pixels are compared at cell centres.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "assets/background_table.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/vertex/vertex_buffer.h"
#include "graphics/vertex_builder.h"
#include "runner/display_gui.h"
#include "runner/room_draw.h"
#include "runner/window/view_mapping.h"
#include "support/gpu_fixture.h"
#include "world/cameras.h"
#include "world/draw/layer_draw.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;   // 0xRRGGBBAA
constexpr uint32_t kBlue = 0x0000FFFFu;

class GpuRoomDraw : public GpuFixture {
protected:
    void SetUp() override
    {
        GpuFixture::SetUp();
        TexturePages_InstallSeams();
        VertexBuffer_InstallSeams();
        RoomDraw_Install();
        RoomDraw_ResetFrameState();
        DrawState_Reset();
        Surfaces_ResetState();
        AppSurface_Settings() = ApplicationSurfaceSettings{};
        ViewPort_ResetAll();
        Background_Clear();
    }
    void TearDown() override
    {
        Room_SetCurrent(nullptr);
        delete m_room;
        Camera_Manager().DestroyAll();
        Camera_Manager().SetActiveCamera(nullptr);
        GR_Surface_FreeAll();
        Background_Clear();
        GpuFixture::TearDown();
        GR_Texture_FreeAll();
        Surfaces_ResetState();
        AppSurface_Settings() = ApplicationSurfaceSettings{};
        ViewPort_ResetAll();
        RoomDraw_ResetFrameState();
        Surface_CameraHooks() = SurfaceCameraHooks{};
        LayerDraw_Hooks() = LayerDrawHooks{};
        DrawState_Reset();
    }

    // Three 8 x 8 cells side by side: unused, red, blue. Tile 1 shows cell
    // 1, tile 2 cell 2.
    int32_t TwoColourTileset()
    {
        std::vector<uint8_t> pixels(24 * 8 * 4, 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 8; x < 24; ++x) {
                uint8_t* p = &pixels[static_cast<size_t>(y * 24 + x) * 4];
                p[0] = x < 16 ? 255 : 0;
                p[2] = x < 16 ? 0 : 255;
                p[3] = 255;
            }
        auto* t = new CBackground();
        t->m_texture = GR_Texture_Create(24, 8, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
        t->m_width = 24, t->m_height = 8;
        t->m_tileWidth = 8, t->m_tileHeight = 8, t->m_tileColumns = 3;
        t->m_tileCount = 3, t->m_frameCount = 1;
        t->m_pFrames = m_frames;
        return Background_Add("two colours", t);
    }

    CCamera* Camera(float x, float y, float w, float h)
    {
        CCamera* c = Camera_Manager().Create();
        c->viewX = x, c->viewY = y, c->viewWidth = w, c->viewHeight = h;
        c->dirty = true;
        return c;
    }

    uint32_t AppPixel(int32_t x, int32_t y)
    {
        std::unique_ptr<uint8_t[]> p = GR_Surface_ReadPart(AppSurface_Settings().surfaceId, x, y, 1, 1);
        if (p == nullptr) return 0;
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }

    CRoom* m_room = nullptr;
    uint32_t m_frames[3] = {0, 1, 2};
};

TEST_F(GpuRoomDraw, TwoViewsEachDrawTheirOwnPartOfTheRoomIntoTheApplicationSurface)
{
    GPU_START_OR_SKIP(64, 32);
    m_room = new CRoom();
    m_room->m_width = 256, m_room->m_height = 32;
    Room_SetCurrent(m_room);
    CLayer* layer = Layer_Create(m_room, 0, "Tiles", LAYER_KIND_WORLD);
    auto* map = static_cast<CLayerTilemapElement*>(Layer_AllocElement(LAYER_ELEMENT_TILEMAP));
    map->tileset = TwoColourTileset();
    map->width = 32, map->height = 4;
    map->cells.assign(32u * 4u, 0u);
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t c = 0; c < 4; ++c) map->cells[static_cast<size_t>(row * 32 + c)] = 1;       // x 0..31 red
        for (int32_t c = 12; c < 16; ++c) map->cells[static_cast<size_t>(row * 32 + c)] = 2;     // x 96..127 blue
    }
    Layer_AddElement(m_room, layer, map, false);

    m_room->m_enableViews = true;
    RoomView& left = m_room->m_views[0];
    left.visible = true;
    left.xport = 0, left.yport = 0, left.wport = 32, left.hport = 32;
    left.cameraID = Camera(0, 0, 32, 32)->id;
    RoomView& right = m_room->m_views[1];
    right.visible = true;
    right.xport = 32, right.yport = 0, right.wport = 32, right.hport = 32;
    right.cameraID = Camera(96, 0, 32, 32)->id;

    ASSERT_TRUE(GR_D3D_StartFrame());
    DrawRoom();
    VertexBuilder_Flush();
    ASSERT_GE(AppSurface_Settings().surfaceId, 0) << "the frame makes the application surface";
    EXPECT_EQ(GR_Surface_GetWidth(AppSurface_Settings().surfaceId), 64);
    EXPECT_EQ(AppPixel(4, 4), kRed);
    EXPECT_EQ(AppPixel(28, 28), kRed);
    EXPECT_EQ(AppPixel(36, 4), kBlue);
    EXPECT_EQ(AppPixel(60, 28), kBlue);

    ASSERT_TRUE(GR_D3D_EndFrame(true));
    int32_t width = 0, height = 0;
    const std::vector<uint8_t> back = ReadBackBuffer(&width, &height);
    ASSERT_EQ(width, 64);
    EXPECT_EQ(PixelAt(back, width, 12, 12), kRed) << "copied to the back buffer";
    EXPECT_EQ(PixelAt(back, width, 52, 20), kBlue);
}

}  // namespace
