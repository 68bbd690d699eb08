// Sprite drawing as the draw batch records it: which frame a subimage picks,
// culling against the view, the stretched, simple and refused forms, and the
// nine-slice layout with its tiling modes.
#include "assets/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_seams.h"
#include "graphics/matrices.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "support/vertex_request_recorder.h"

namespace {

std::string& Console()
{
    static std::string text;
    return text;
}
void Capture(const char* text) { Console() += text; }

using Recorder = brennik::test::RequestRecorder;

class SpriteDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GR_Texture_FreeAll();
        DrawState_Reset();
        VertexBuilder_ResetState();
        VertexBuilder_SetRecorder(&recorder);
        m_seams = Graphics_Seams();
        Graphics_Seams().deviceExists = [] { return true; };
        GR_SetView2D(0, 0, 320, 240, 0);
        Console().clear();
        g_pDebugConsole->SetEnabled(true);
        DebugOverlay_SetOutputHook(Capture);
        page = Page(64, 64);
    }
    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        g_pDebugConsole->SetEnabled(false);
        Error_SetSuppressed(false);
        Error_ClearPending();
        VertexBuilder_SetRecorder(nullptr);
        VertexBuilder_ResetState();
        Sprite_FreeAll();
        for (auto& e : storage) TexturePageEntry_Forget(e.get());
        GR_Texture_FreeAll();
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        GR_Matrix_Set(MATRIX_WORLD, identity);
        GR_ResetView();
        Graphics_Seams() = m_seams;
        DrawState_Reset();
    }

    static int32_t Page(int32_t width, int32_t height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0x80);
        return GR_Texture_Create(width, height, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
    }

    TexturePageEntry* Entry(TexturePageEntry fields)
    {
        fields.texture = static_cast<int16_t>(page);
        storage.push_back(std::make_unique<TexturePageEntry>(fields));
        TexturePageEntry_Register(storage.back().get());
        return storage.back().get();
    }

    // A size x size sprite of `frames` frames; frame n's page rectangle
    // starts at x = n (its first vertex's u tells the frame).
    CSprite* Sprite(int32_t frames, int32_t size = 16, int32_t origin = 0)
    {
        auto* sprite = new CSprite();
        sprite->m_width = sprite->m_height = size;
        sprite->m_xOrigin = sprite->m_yOrigin = origin;
        sprite->m_frameCount = frames;
        const auto s = static_cast<int16_t>(size);
        for (int16_t n = 0; n < frames; ++n) sprite->m_frames.push_back(Entry({n, 0, s, s, 0, 0, s, s, s, s, 0}));
        sprite->ComputeMaxRadius();
        Sprite_Append(sprite, "spr_test");
        return sprite;
    }

    std::vector<VertexRequest> Drawn()
    {
        VertexBuilder_ReturnVerts(0);
        std::vector<VertexRequest> out;
        out.swap(recorder.requests);
        return out;
    }
    static VertexTexColourPos Vertex(const VertexRequest& r, int32_t i)
    {
        VertexTexColourPos v;
        std::memcpy(&v, r.vertices.data() + static_cast<size_t>(i) * sizeof v, sizeof v);
        return v;
    }
    // The frame a single drawn quad came from.
    int32_t DrawnFrame()
    {
        auto drawn = Drawn();
        if (drawn.size() != 1) return -100;
        return static_cast<int32_t>(std::lround(Vertex(drawn[0], 0).u * 64.0f));
    }

    Recorder recorder;
    GraphicsSeams m_seams;
    int32_t page = -1;
    std::vector<std::unique_ptr<TexturePageEntry>> storage;
};

TEST_F(SpriteDrawTest, SubimagesPickTheirFrames)
{
    CSprite* sprite = Sprite(4);
    const struct {
        float subimage;
        int32_t frame;
    } cases[] = {{-1, 3}, {4.7f, 0}, {-0.5f, 3}, {2.2f, 2}, {-5, 3}, {1e12f, 0}};
    for (const auto& c : cases) {
        sprite->DrawGeneral(c.subimage, 50, 50, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(DrawnFrame(), c.frame) << c.subimage;
    }
    sprite->DrawInstanceSimple(-0.5f, 50, 50);
    EXPECT_EQ(DrawnFrame(), 0) << "an instance's image index is truncated";
    sprite->DrawSimple(-0.5f, 50, 50);
    EXPECT_EQ(DrawnFrame(), 3);
}

TEST_F(SpriteDrawTest, CullingSkipsSpritesOutsideTheView)
{
    CSprite* sprite = Sprite(1);
    sprite->DrawGeneral(0, 5000, 50, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn().empty());
    sprite->DrawGeneral(0, 100, 50, 0, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn().size(), 1u) << "x scale 0 still draws";
    Draw_SetSpriteCullOff(true);
    sprite->DrawGeneral(0, 5000, 50, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Drawn().size(), 1u) << "culling off";
    Draw_SetSpriteCullOff(false);

    // The sprite test moves the sphere by the world matrix; the plain test not.
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5000, 0, 0, 1};
    GR_Matrix_Set(MATRIX_WORLD, world);
    EXPECT_TRUE(Sprite_SphereInView(100, 50, 0, 8, false));
    EXPECT_FALSE(Sprite_SphereInView(100, 50, 0, 8, true));
}

TEST_F(SpriteDrawTest, StretchedSimpleAndMissingFrames)
{
    CSprite* sprite = Sprite(1, 16, 8);
    sprite->DrawStretched(0, 50, 60, 0, 10, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn().empty()) << "width 0";
    sprite->DrawStretched(0, 50, 60, 32, 8, 0xFFFFFF, 1);
    auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).x, 50) << "the origin is not applied";
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 2).x, 82);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 2).y, 68);

    GR_Draw_SetAlpha(0.5);
    sprite->DrawSimple(0, 50, 50);
    drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_LT(Vertex(drawn[0], 0).colour >> 24, 0xFFu) << "follows the draw alpha";
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).x, 42);
    auto* nine = new CNineSliceData();
    nine->enabled = true;
    nine->left = nine->top = nine->right = nine->bottom = 4;
    sprite->SetNineSlice(nine);
    sprite->DrawSimple(0, 50, 50);
    drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(Vertex(drawn[0], 0).colour >> 24, 0xFFu) << "the nine-slice path draws opaque";
    sprite->SetNineSlice(nullptr);

    sprite->m_frames[0] = nullptr;
    sprite->DrawGeneral(0, 50, 50, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(Console(), "Error: Texture page for spr_test is not loaded\n");
}

TEST_F(SpriteDrawTest, NineSliceSpritesRefuseThePartForms)
{
    CSprite* sprite = Sprite(1, 32);
    auto* nine = new CNineSliceData();
    nine->enabled = true;
    nine->left = nine->top = nine->right = nine->bottom = 8;
    sprite->SetNineSlice(nine);
    Error_SetSuppressed(true);
    const std::string refusal =
        "This function can't be used to draw sprites that have nine-slice drawing enabled";
    const std::function<void()> calls[] = {
        [&] { sprite->DrawPart(0, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFF, 1); },
        [&] { sprite->DrawGeneralPart(0, 0, 0, 8, 8, 10, 10, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1); },
        [&] { sprite->DrawPos(0, 0, 0, 8, 0, 8, 8, 0, 8, 0xFFFFFF, 1); },
        [&] { sprite->DrawTiled(0, 0, 0, 1, 1, true, true, 0, 0, 320, 240, 0xFFFFFF, 1); },
    };
    for (const auto& call : calls) {
        Error_ClearPending();
        call();
        EXPECT_TRUE(Error_PendingWhileSuppressed());
        EXPECT_NE(std::string(Error_LastText()).find(refusal), std::string::npos) << Error_LastText();
        EXPECT_TRUE(Drawn().empty());
    }
    sprite->DrawGeneral(0, 10, 10, 2, 1.5f, 0, 0xFFFFFF, 1);
    auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].count, 54) << "the nine slices";
}

class NineSliceDrawTest : public SpriteDrawTest {
protected:
    CSprite* Sliced(int32_t margin)
    {
        CSprite* sprite = Sprite(1, 32);
        auto* nine = new CNineSliceData();
        nine->enabled = true;
        nine->left = nine->top = nine->right = nine->bottom = margin;
        sprite->SetNineSlice(nine);
        return sprite;
    }
    // The distinct x (or y) positions of the drawn vertices, sorted.
    static std::vector<float> Edges(const std::vector<VertexRequest>& drawn, bool vertical)
    {
        std::vector<float> out;
        for (const VertexRequest& r : drawn)
            for (int32_t i = 0; i < r.count; ++i) {
                const VertexTexColourPos v = Vertex(r, i);
                const float p = vertical ? v.y : v.x;
                EXPECT_TRUE(std::isfinite(p));
                if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
            }
        std::sort(out.begin(), out.end());
        return out;
    }
    static int32_t VertexCount(const std::vector<VertexRequest>& drawn)
    {
        int32_t n = 0;
        for (const VertexRequest& r : drawn) n += r.count;
        return n;
    }
    // Twice the signed area of a drawn triangle (positive: clockwise on a
    // y-down screen).
    static float Winding(const VertexRequest& r, int32_t first)
    {
        const VertexTexColourPos a = Vertex(r, first), b = Vertex(r, first + 1), c = Vertex(r, first + 2);
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    }
};

TEST_F(NineSliceDrawTest, MarginsKeepTheCornersAndStretchTheRest)
{
    CSprite* sprite = Sliced(8);
    const struct {
        float width;
        std::vector<float> columns;
    } cases[] = {
        {64, {0, 8, 56, 64}},   // kx = 3
        {12, {0, 8, 12}},       // the right column cut to 4
        {4, {0, 4}},            // only the left column
    };
    for (const auto& c : cases) {
        sprite->DrawStretched(0, 0, 0, c.width, 48, 0xFFFFFF, 1);
        auto drawn = Drawn();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].count, 54);
        EXPECT_EQ(Edges(drawn, false), c.columns) << c.width;
        EXPECT_EQ(Edges(drawn, true), (std::vector<float>{0, 8, 40, 48})) << "ky = 2";
    }
    // Mirrored: the same columns on the other side, still clockwise.
    sprite->DrawGeneral(0, 100, 100, -2, 1.5f, 0, 0xFFFFFF, 1);
    auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(Edges(drawn, false), (std::vector<float>{36, 44, 92, 100}));
    for (int32_t t = 0; t < 54; t += 3)
        EXPECT_GE(Winding(drawn[0], t), 0.0f) << "triangle " << t / 3;
}

TEST_F(NineSliceDrawTest, CentreModesTileOrHide)
{
    CSprite* sprite = Sliced(8);
    const struct {
        int32_t mode;
        int32_t centreQuads;
    } cases[] = {{1, 3 * 2}, {2, 3 * 2}, {3, 1}, {4, 0}};
    for (const auto& c : cases) {
        sprite->NineSlice()->tileModes[4] = c.mode;
        sprite->NineSlice()->changed = true;
        sprite->DrawStretched(0, 0, 0, 64, 48, 0xFFFFFF, 1);
        EXPECT_EQ(VertexCount(Drawn()), 6 * (8 + c.centreQuads)) << "mode " << c.mode;
    }
    // A changed margin rebuilds the cached geometry.
    sprite->NineSlice()->tileModes[4] = 1;
    sprite->NineSlice()->changed = true;
    sprite->DrawStretched(0, 0, 0, 64, 48, 0xFFFFFF, 1);
    Drawn();
    sprite->NineSlice()->left = 4;
    sprite->NineSlice()->changed = true;
    sprite->DrawStretched(0, 0, 0, 64, 48, 0xFFFFFF, 1);
    const std::vector<float> columns = Edges(Drawn(), false);
    EXPECT_EQ(columns[1], 4.0f);
}

TEST_F(NineSliceDrawTest, AMiddleOfNoWidthStaysEmpty)
{
    CSprite* sprite = Sliced(16);
    sprite->DrawStretched(0, 0, 0, 64, 64, 0xFFFFFF, 1);
    const std::vector<float> columns = Edges(Drawn(), false);
    EXPECT_EQ(columns.front(), 0.0f);
    EXPECT_EQ(columns.back(), 64.0f) << "the right column ends at the drawn edge";
}

TEST_F(NineSliceDrawTest, ATrimmedFrameDrawsNothingLeftOfItsPixels)
{
    CSprite* sprite = Sliced(8);
    // Stored pixels start at x = 5 of the 32-wide frame.
    *sprite->m_frames[0] = TexturePageEntry{0, 0, 27, 32, 5, 0, 27, 32, 32, 32, static_cast<int16_t>(page)};
    sprite->DrawStretched(0, 0, 0, 64, 48, 0xFFFFFF, 1);
    const std::vector<float> columns = Edges(Drawn(), false);
    EXPECT_EQ(columns.front(), 5.0f);
}

}  // namespace
