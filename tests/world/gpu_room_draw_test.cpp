// A room drawn on the headless device: the application surface made by the
// frame, two views side by side each showing its own part of a tilemap, and
// the copy to the back buffer. Pixels are compared at cell centres.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "runner/startup.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/vertex/vertex_buffer.h"
#include "graphics/vertex_builder.h"
#include "runner/display_gui.h"
#include "runner/room_draw.h"
#include "runner/window/view_mapping.h"
#include "runner/input/input_state.h"
#include "support/gpu_fixture.h"
#include "support/runtime_fixture.h"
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

// Counts the quads drawn with one texture.
class CursorRecorder : public IVertexRecorder {
public:
    explicit CursorRecorder(D3DTexture* texture) : m_texture(texture) {}
    void OnRequest(const VertexRequest& r) override
    {
        if (r.texture == m_texture) cursorQuads += r.count / 6;
    }
    void OnSubmit(const VertexSubmission&) override {}
    int32_t cursorQuads = 0;

private:
    D3DTexture* m_texture;
};

// The viewport of every layer drawn, in the order drawn.
std::vector<ViewportRect> s_viewports;
int32_t s_leaveTargetSet = -1;
void RecordViewport(CLayer*, const char* method, int32_t, int32_t)
{
    if (std::string(method) != "layer_begin") return;
    s_viewports.push_back(FrameSetup_State().viewport);
    if (s_leaveTargetSet >= 0 && RoomDraw_State().inGuiPass) GR_Surface_SetTarget(0, s_leaveTargetSet, -1);
}

TEST_F(GpuRoomDraw, ViewPortsScaleOntoAResizedApplicationSurfaceFromTheNextFrame)
{
    GPU_START_OR_SKIP(640, 480);
    m_room = new CRoom();
    Room_SetCurrent(m_room);
    CLayer* layer = Layer_Create(m_room, 0, "Probe", LAYER_KIND_WORLD);
    RValue_SetReal(&layer->effect, 1);
    LayerDraw_Hooks().callEffect = &RecordViewport;
    m_room->m_enableViews = true;
    for (int32_t i = 0; i < 2; ++i) {
        RoomView& v = m_room->m_views[i];
        v.visible = true;
        v.xport = 320 * i, v.yport = 0, v.wport = 320, v.hport = 480;
        v.cameraID = Camera(0, 0, 320, 480)->id;
    }

    s_viewports.clear();
    ASSERT_TRUE(GR_D3D_StartFrame());
    DrawRoom();
    ASSERT_TRUE(GR_D3D_EndFrame(false));
    const int32_t app = AppSurface_Settings().surfaceId;
    EXPECT_EQ(GR_Surface_GetWidth(app), 640) << "the default size is the window's";
    ASSERT_EQ(s_viewports.size(), 2u);
    EXPECT_EQ(s_viewports[1].x, 320);
    EXPECT_EQ(s_viewports[1].width, 320);

    GR_Surface_RequestApplicationResize(1280, 960);
    EXPECT_EQ(GR_Surface_GetWidth(app), 640) << "not before the next frame";
    s_viewports.clear();
    ASSERT_TRUE(GR_D3D_StartFrame());
    DrawRoom();
    ASSERT_TRUE(GR_D3D_EndFrame(false));
    EXPECT_EQ(GR_Surface_GetWidth(AppSurface_Settings().surfaceId), 1280);
    EXPECT_EQ(GR_Surface_GetHeight(AppSurface_Settings().surfaceId), 960);
    ASSERT_EQ(s_viewports.size(), 2u);
    const int32_t expected[2][4] = {{0, 0, 640, 960}, {640, 0, 640, 960}};
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s_viewports[i].x, expected[i][0]) << i;
        EXPECT_EQ(s_viewports[i].y, expected[i][1]) << i;
        EXPECT_EQ(s_viewports[i].width, expected[i][2]) << i;
        EXPECT_EQ(s_viewports[i].height, expected[i][3]) << i;
    }

    // Switched off, the surface goes at the next frame; back on, it takes
    // the size it had when switched off.
    AppSurface_SetEnabled(false);
    ASSERT_TRUE(GR_D3D_StartFrame());
    DrawRoom();
    ASSERT_TRUE(GR_D3D_EndFrame(false));
    EXPECT_LT(AppSurface_Settings().surfaceId, 0);
    EXPECT_EQ(GR_Surface_Count(), 0);
    AppSurface_SetEnabled(true);
    ASSERT_TRUE(GR_D3D_StartFrame());
    DrawRoom();
    ASSERT_TRUE(GR_D3D_EndFrame(false));
    ASSERT_GE(AppSurface_Settings().surfaceId, 0);
    EXPECT_EQ(GR_Surface_GetWidth(AppSurface_Settings().surfaceId), 1280);
}

// The viewport and the active camera's view corner while a layer begins.
std::vector<std::vector<float>> s_views;
void RecordView(CLayer*, const char* method, int32_t, int32_t)
{
    if (std::string(method) != "layer_begin") return;
    const ViewportRect& v = FrameSetup_State().viewport;
    const CCamera* c = Camera_Manager().GetActiveCamera();
    s_views.push_back({static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.width),
                       c != nullptr ? c->viewX : -1, c != nullptr ? c->viewY : -1});
}

TEST_F(GpuRoomDraw, AViewSpaceLayerInAViewStartsAtTheTopLeftOfThatViewsPort)
{
    GPU_START_OR_SKIP(640, 480);
    m_room = new CRoom();
    Room_SetCurrent(m_room);
    CLayer* ui = Layer_Create(m_room, 0, "UI", LAYER_KIND_GUI);
    RValue_SetReal(&ui->effect, 1);
    LayerDraw_Hooks().callEffect = &RecordView;
    m_room->m_enableViews = true;
    for (int32_t i = 0; i < 2; ++i) {
        RoomView& v = m_room->m_views[i];
        v.visible = true;
        v.xport = 320 * i, v.yport = 0, v.wport = 320, v.hport = 480;
        v.cameraID = Camera(500.0f + 100 * i, 40, 320, 480)->id;
    }
    s_views.clear();
    ASSERT_TRUE(GR_D3D_StartFrame());
    DrawRoom();
    ASSERT_TRUE(GR_D3D_EndFrame(false));
    ASSERT_EQ(s_views.size(), 2u);
    EXPECT_EQ(s_views[1], (std::vector<float>{320, 0, 320, 0, 0})) << "view 1's port, the view at (0, 0)";
    EXPECT_EQ(s_views[0], (std::vector<float>{0, 0, 320, 0, 0}));
    // After the layer the view's own camera view is back.
    const CCamera* second = Camera_Manager().GetCamera(m_room->m_views[1].cameraID);
    EXPECT_FLOAT_EQ(second->viewX, 600.0f);
    EXPECT_FLOAT_EQ(second->viewY, 40.0f);
}

TEST_F(GpuRoomDraw, ATargetLeftSetInTheGuiPassIsReportedWithTheStackDepth)
{
    GPU_START_OR_SKIP(64, 64);
    m_room = new CRoom();
    Room_SetCurrent(m_room);
    CLayer* layer = Layer_Create(m_room, 0, "Display", LAYER_KIND_GUI_DISPLAY);
    RValue_SetReal(&layer->effect, 1);
    LayerDraw_Hooks().callEffect = &RecordViewport;
    const int32_t target = GR_Surface_Create(8, 8, -1, 6);
    ASSERT_GE(target, 0);

    // A cursor sprite on its own page, so its quad can be told apart.
    std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
    const int32_t page = GR_Texture_Create(16, 16, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
    TexturePageEntry entry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(page)};
    TexturePageEntry_Register(&entry);
    auto* cursor = new CSprite();
    cursor->m_width = cursor->m_height = 16;
    cursor->m_frameCount = 1;
    cursor->m_frames.push_back(&entry);
    cursor->ComputeMaxRadius();
    Run_Variables().cursorSprite = Sprite_Append(cursor, "spr_cursor");
    CursorRecorder recorder(GR_Texture_GetD3D(page));
    VertexBuilder_SetRecorder(&recorder);

    ASSERT_TRUE(GR_D3D_StartFrame());
    DrawRoom();
    VertexBuilder_Flush();
    EXPECT_EQ(recorder.cursorQuads, 1) << "a balanced frame draws the cursor";
    ASSERT_TRUE(GR_D3D_EndFrame(false));

    recorder.cursorQuads = 0;
    s_leaveTargetSet = target;
    ASSERT_TRUE(GR_D3D_StartFrame());
    const std::string raised = brennik::test::RaisedMessage([] { DrawRoom(); });
    s_leaveTargetSet = -1;
    EXPECT_NE(raised.find("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {1}\n"),
              std::string::npos)
        << raised;
    while (GR_Surface_StackCount() > 0) GR_Surface_ResetTarget();
    VertexBuilder_Flush();
    EXPECT_EQ(recorder.cursorQuads, 0) << "no cursor after the error";
    ASSERT_TRUE(GR_D3D_EndFrame(false));

    VertexBuilder_SetRecorder(nullptr);
    Run_Variables().cursorSprite = -1;
    Sprite_FreeAll();
    TexturePageEntry_Forget(&entry);
}

TEST_F(GpuRoomDraw, ABackgroundWithoutASpriteFillsTheTargetWithItsColourAndAlpha)
{
    GPU_START_OR_SKIP(32, 32);
    m_room = new CRoom();
    m_room->m_width = 32, m_room->m_height = 32;
    Room_SetCurrent(m_room);
    CLayer* layer = Layer_Create(m_room, 0, "Background", LAYER_KIND_WORLD);
    auto* background = static_cast<CLayerBackgroundElement*>(Layer_AllocElement(LAYER_ELEMENT_BACKGROUND));
    background->data = new LayerBackgroundData();
    background->data->alpha = 0.5f;
    background->data->blend = 0x0000FF;
    Layer_AddElement(m_room, layer, background, false);
    ASSERT_TRUE(GR_D3D_StartFrame());
    DrawRoom();
    VertexBuilder_Flush();
    const uint32_t pixel = AppPixel(16, 16);
    EXPECT_EQ(pixel >> 8, 0xFF0000u) << std::hex << pixel;
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 127, 1) << std::hex << pixel;
    ASSERT_TRUE(GR_D3D_EndFrame(false));
}

TEST_F(GpuRoomDraw, TheGuiSizeScalesTheGuiPassAndWindowPointsMapBack)
{
    // No device needed: a 640 x 480 back buffer without letterboxing.
    Display_SetGuiSize(320, 240);
    float view[16], inverse[16], sx, sy, ox, oy;
    const CullRect r = GUI_BuildViewMatrices(view, inverse, &sx, &sy, &ox, &oy);
    EXPECT_FLOAT_EQ(sx, 2.0f);
    EXPECT_FLOAT_EQ(sy, 2.0f);
    EXPECT_FLOAT_EQ(r.left, 0.0f);
    EXPECT_FLOAT_EQ(r.right, 320.0f);
    EXPECT_FLOAT_EQ(r.bottom, 240.0f);
    GR_SetGUIView();
    float gx = 0, gy = 0;
    Gui_FromWindow(100, 50, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 50.0f);
    EXPECT_FLOAT_EQ(gy, 25.0f);
    DisplayGui_Reset();
    for (int32_t k = 0; k < 16; ++k) GR_ScreenToRoomMatrix()[k] = k % 5 == 0 ? 1.0f : 0.0f;
}

}  // namespace
