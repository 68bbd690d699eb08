// Tiles and tilemaps as the draw batch records them: which cell of the
// tileset a word picks and how its bits turn it, the frame table and its
// bounds, the visible cell range of a large map, and the draw_tile and
// draw_tilemap built-ins' checks. No GL: the page's device texture holds
// CPU pixels only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_builder.h"
#include "runner/runner_test_support.h"
#include "runtime/error.h"
#include "runtime/runner_hooks.h"
#include "world/draw/layer_draw.h"
#include "world/draw/tile_builtins.h"
#include "world/draw/tile_draw.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"
#include "support/vertex_request_recorder.h"

namespace {

using brennik::test::ConsoleCapture;
using brennik::test::Value;

using Recorder = brennik::test::RequestRecorder;

struct Corner {
    float u, v;
};

class TileDrawTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        GR_Texture_FreeAll();
        Background_Clear();
        DrawState_Reset();
        VertexBuilder_ResetState();
        VertexBuilder_SetRecorder(&m_recorder);
        Layer_SetGlobalTileMask(0x7FFFFFFFu);
    }
    void TearDown() override
    {
        VertexBuilder_SetRecorder(nullptr);
        VertexBuilder_ResetState();
        Background_Clear();
        GR_Texture_FreeAll();
        DrawState_Reset();
        RunnerTest::TearDown();
    }

    // A 16 x 16 page cut into 2 x 2 tiles of 8 x 8 (tile 0 the empty one),
    // `frames` animation frames per tile; frame f of tile t shows tile
    // (t + f) mod 4 unless the table says otherwise.
    CBackground* Tileset(int32_t frames = 1)
    {
        std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
        m_page = GR_Texture_Create(16, 16, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
        auto* t = new CBackground();
        t->m_width = 16, t->m_height = 16;
        t->m_texture = m_page;
        t->m_tileWidth = 8, t->m_tileHeight = 8;
        t->m_tileColumns = 2;
        t->m_tileCount = 4;
        t->m_frameCount = frames;
        m_frames.assign(static_cast<size_t>(4 * frames), 0);
        for (int32_t tile = 0; tile < 4; ++tile)
            for (int32_t f = 0; f < frames; ++f) m_frames[static_cast<size_t>(tile * frames + f)] = (tile + f) % 4;
        t->m_pFrames = m_frames.data();
        m_tileset = Background_Add("tiles", t);
        return t;
    }

    std::vector<VertexRequest> Drawn()
    {
        VertexBuilder_ReturnVerts(0);  // completes the last request
        std::vector<VertexRequest> out;
        out.swap(m_recorder.requests);
        return out;
    }
    static int32_t Quads(const std::vector<VertexRequest>& requests)
    {
        int32_t count = 0;
        for (const VertexRequest& r : requests) count += r.count / 6;
        return count;
    }
    static VertexTexColourPos Vertex(const VertexRequest& r, int32_t i)
    {
        VertexTexColourPos v;
        std::memcpy(&v, r.vertices.data() + static_cast<size_t>(i) * sizeof v, sizeof v);
        return v;
    }

    Recorder m_recorder;
    int32_t m_page = -1;
    int32_t m_tileset = -1;
    std::vector<uint32_t> m_frames;
};

constexpr CullRect kScreen{0, 0, 640, 480};

TEST_F(TileDrawTest, TheWordsBitsMirrorFlipAndTurnTheTileMirrorAndFlipFirst)
{
    const CBackground* t = Tileset();
    // Tile 3 is the bottom-right cell: u and v from 0.5 to 1.
    struct Case {
        const char* name;
        uint32_t bits;
        Corner tl, tr, bl, br;
    };
    const Case cases[] = {
        {"plain", 0, {0.5f, 0.5f}, {1, 0.5f}, {0.5f, 1}, {1, 1}},
        {"mirror", 1u << 28, {1, 0.5f}, {0.5f, 0.5f}, {1, 1}, {0.5f, 1}},
        {"flip", 1u << 29, {0.5f, 1}, {1, 1}, {0.5f, 0.5f}, {1, 0.5f}},
        {"rotate", 1u << 30, {0.5f, 1}, {0.5f, 0.5f}, {1, 1}, {1, 0.5f}},
        {"all three", 7u << 28, {1, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0.5f, 1}},
    };
    for (const Case& c : cases) {
        Tileset_DrawTile(kScreen, t, 3u | c.bits, 0, 40, 24, 5);
        const std::vector<VertexRequest> drawn = Drawn();
        ASSERT_EQ(drawn.size(), 1u) << c.name;
        ASSERT_EQ(drawn[0].count, 6) << c.name;
        EXPECT_EQ(drawn[0].texture, GR_Texture_GetD3D(m_page));
        // Triangles TL, TR, BL, BL, TR, BR.
        const Corner expected[6] = {c.tl, c.tr, c.bl, c.bl, c.tr, c.br};
        const float xs[6] = {40, 48, 40, 40, 48, 48}, ys[6] = {24, 24, 32, 32, 24, 32};
        for (int32_t i = 0; i < 6; ++i) {
            const VertexTexColourPos v = Vertex(drawn[0], i);
            EXPECT_FLOAT_EQ(v.u, expected[i].u) << c.name << " vertex " << i;
            EXPECT_FLOAT_EQ(v.v, expected[i].v) << c.name << " vertex " << i;
            EXPECT_FLOAT_EQ(v.x, xs[i]) << c.name;
            EXPECT_FLOAT_EQ(v.y, ys[i]) << c.name;
            EXPECT_FLOAT_EQ(v.z, 5.0f) << c.name;
        }
    }
}

TEST_F(TileDrawTest, ATrimmedPageEntryDrawsEachTileInsideItsCellWhateverItsBits)
{
    CBackground* t = Tileset();
    // Cropped by one pixel on the left: not batchable.
    TexturePageEntry entry{0, 0, 15, 16, 1, 0, 15, 16, 16, 16, static_cast<int16_t>(m_page)};
    TexturePageEntry_Register(&entry);
    t->m_pEntry = &entry;
    TileTexture tex;
    ASSERT_TRUE(Tileset_ResolveTexture(t, &tex));
    EXPECT_FALSE(tex.batched);
    for (uint32_t bits = 0; bits < 8; ++bits) {
        Tileset_DrawTile(kScreen, t, 3u | (bits << 28), 0, 40, 24, 0);
        const std::vector<VertexRequest> drawn = Drawn();
        ASSERT_EQ(drawn.size(), 1u) << bits;
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (int32_t i = 0; i < drawn[0].count; ++i) {
            const VertexTexColourPos v = Vertex(drawn[0], i);
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
        EXPECT_NEAR(minX, 40, 1e-3) << "bits " << bits;
        EXPECT_NEAR(minY, 24, 1e-3) << "bits " << bits;
        EXPECT_NEAR(maxX, 48, 1e-3) << "bits " << bits;
        EXPECT_NEAR(maxY, 32, 1e-3) << "bits " << bits;
    }
    t->m_pEntry = nullptr;
    TexturePageEntry_Forget(&entry);
}

TEST_F(TileDrawTest, TheFrameTablePicksTheTileAndIsNeverReadOutsideItsEntries)
{
    CBackground* t = Tileset(4);
    // Frame 5 of 4 is frame 1; -1 is frame 3 (tile 2 + 3 = 5 -> 1).
    EXPECT_EQ(Tileset_FrameTile(t, 2, 5), 3u);
    EXPECT_EQ(Tileset_FrameTile(t, 2, -1), 1u);
    EXPECT_EQ(Tileset_FrameTile(t, 2, -2147483647LL - 1), Tileset_FrameTile(t, 2, 0));
    // Indexes at and past the tile count have no entries.
    EXPECT_EQ(Tileset_FrameTile(t, 4, 0), 0u);
    EXPECT_EQ(Tileset_FrameTile(t, 0x7FFFF, 3), 0u);

    // A non-zero index whose entry is 0 draws nothing, nor does index 0.
    m_frames[1 * 4 + 0] = 0;
    Tileset_DrawTile(kScreen, t, 1, 0, 0, 0, 0);
    Tileset_DrawTile(kScreen, t, 0, 1, 0, 0, 0);
    Tileset_DrawTile(kScreen, t, 5, 0, 0, 0, 0);
    EXPECT_TRUE(Drawn().empty());

    // A tileset without tiles, frames, columns or tile size draws nothing.
    for (int32_t field = 0; field < 4; ++field) {
        CBackground broken;
        broken.m_width = 16, broken.m_height = 16, broken.m_texture = m_page;
        broken.m_tileWidth = 8, broken.m_tileHeight = 8, broken.m_tileColumns = 2, broken.m_tileCount = 4;
        broken.m_frameCount = 4, broken.m_pFrames = m_frames.data();
        int32_t* fields[4] = {&broken.m_tileCount, &broken.m_frameCount, &broken.m_tileColumns, &broken.m_tileWidth};
        *fields[field] = 0;
        Tileset_DrawTile(kScreen, &broken, 2, 0, 0, 0, 0);
        EXPECT_TRUE(Drawn().empty()) << "field " << field;
        broken.m_texture = -1;  // the page stays the test's
    }
}

TEST_F(TileDrawTest, ATilemapWritesOnlyTheCellsTheViewSees)
{
    Tileset();
    CBackground* big = Background_Lookup(m_tileset);
    big->m_tileWidth = 32, big->m_tileHeight = 32, big->m_width = 64, big->m_height = 64;
    CLayerTilemapElement map;
    map.tileset = m_tileset;
    map.width = 1000, map.height = 1000;
    map.cells.assign(1000u * 1000u, 1u);

    Layer_DrawTilemap(kScreen, nullptr, &map, 0, 0, 0);
    std::vector<VertexRequest> drawn = Drawn();
    EXPECT_EQ(Quads(drawn), 21 * 16);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(Vertex(drawn[0], 0).colour, 0xFFFFFFFFu) << "white at full alpha";

    // Empty cells and cells past the tile count use no quads; returned room
    // leaves nothing unwritten in the batch.
    for (uint32_t& cell : map.cells) cell = 0;
    map.cells[0] = 9;    // beyond the tile count
    map.cells[1] = 2;
    map.cells[1001] = 3;
    Layer_DrawTilemap(kScreen, nullptr, &map, 0, 0, 0);
    EXPECT_EQ(Quads(Drawn()), 2);

    // A view away from the origin: the range starts at its cell.
    CLayerTilemapElement small;
    small.tileset = m_tileset;
    small.width = 10, small.height = 10;
    small.cells.assign(100u, 1u);
    Layer_DrawTilemap(CullRect{100, 100, 160, 130}, nullptr, &small, 0, 0, 0);
    drawn = Drawn();
    EXPECT_EQ(Quads(drawn), 3 * 2);  // columns 3..5, rows 3..4
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).x, 96.0f);
    // With culling off, every cell.
    Draw_SetSpriteCullOff(true);
    Layer_DrawTilemap(CullRect{100, 100, 160, 130}, nullptr, &small, 0, 0, 0);
    EXPECT_EQ(Quads(Drawn()), 100);
    Draw_SetSpriteCullOff(false);

    // A damaged map (fewer words than cells) is not read.
    small.cells.resize(50);
    Layer_DrawTilemap(kScreen, nullptr, &small, 0, 0, 0);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(TileDrawTest, ATilemapOnALayerSitsAtTheLayerOffsetPlusItsOwnPosition)
{
    Tileset();
    CLayerTilemapElement map;
    map.tileset = m_tileset;
    map.x = 64, map.y = 64;
    map.width = 1, map.height = 1;
    map.cells = {1};
    CLayer* layer = Layer_Alloc();
    layer->x = 10;
    Draw_SetCurrentDepth(7);
    Layer_DrawTilemap(kScreen, layer, &map, 0, 0, 0);
    std::vector<VertexRequest> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).x, 74.0f);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).y, 64.0f);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).z, 7.0f);
    Layer_Free(layer);
}

TEST_F(TileDrawTest, DrawTileChecksItsArgumentsAndUsesTheDrawColour)
{
    Tileset(4);
    ConsoleCapture console;
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_SetAlpha(0.5);
    auto call = [&](std::vector<Value> values) {
        std::vector<RValue> args(values.size());
        for (size_t k = 0; k < values.size(); ++k) args[k] = *values[k].get();
        RValue result;
        RValue_InitUndefined(&result);
        F_DrawTile(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(RValue_ToReal(&result), -1.0);
        return Drawn();
    };

    // Frame 5 on 4 frames per tile is frame 1: tile 1 shows tile 2.
    std::vector<VertexRequest> drawn = call({Value::Real(m_tileset), Value::Real(1), Value::Real(5), Value::Real(0),
                                             Value::Real(0)});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).u, 0.0f);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).v, 0.5f);
    EXPECT_EQ(Vertex(drawn[0], 0).colour, 0x7F0000FFu);

    // A negative frame and a frame that is not a number stay in the table.
    EXPECT_EQ(call({Value::Real(m_tileset), Value::Real(1), Value::Real(-6), Value::Real(0), Value::Real(0)}).size(), 1u);
    EXPECT_EQ(call({Value::Real(m_tileset), Value::Real(1), Value::String("x"), Value::Real(0), Value::Real(0)}).size(),
              1u);

    EXPECT_TRUE(call({Value::Real(m_tileset), Value::Real(4), Value::Real(0), Value::Real(0), Value::Real(0)}).empty());
    EXPECT_TRUE(console.Contains("draw_tile() - tile index outside tile set count\n"));
    EXPECT_TRUE(call({Value::Real(99), Value::Real(1), Value::Real(0), Value::Real(0), Value::Real(0)}).empty());
    EXPECT_TRUE(console.Contains("draw_tile() - couldn't find specified tilemap\n"));
    // Bits above the index do not take part in the index check.
    EXPECT_EQ(call({Value::Real(m_tileset), Value::Real(static_cast<double>(1u | (0x1FFu << 19))), Value::Real(0),
                    Value::Real(0), Value::Real(0)})
                  .size(),
              1u);
}

TEST_F(TileDrawTest, ATileElementIsCulledWhereItsLayerHasMovedIt)
{
    Tileset();
    TexturePageEntry entry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(m_page)};
    TexturePageEntry_Register(&entry);
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 16;
    sprite->m_frameCount = 1;
    sprite->m_frames.push_back(&entry);
    CLayerTileElement tile;
    tile.visible = true;
    tile.sprite = Sprite_Append(sprite, "spr_tile");
    tile.x = 100, tile.y = 0;
    tile.width = 8, tile.height = 8;
    CLayer* layer = Layer_Alloc();
    const CullRect view{0, 0, 50, 50};

    Layer_DrawTileElement(view, layer, &tile);
    EXPECT_TRUE(Drawn().empty()) << "at x 100, outside the view";
    layer->x = -90;
    Layer_DrawTileElement(view, layer, &tile);
    std::vector<VertexRequest> drawn = Drawn();
    ASSERT_EQ(Quads(drawn), 1) << "moved to x 10";
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).x, 10.0f);
    // A negative scale turns the box round: it still meets the view.
    layer->x = -40, tile.xscale = -2;
    Layer_DrawTileElement(view, layer, &tile);
    EXPECT_EQ(Quads(Drawn()), 1);
    tile.visible = false;
    Layer_DrawTileElement(view, layer, &tile);
    EXPECT_TRUE(Drawn().empty());

    Layer_Free(layer);
    Sprite_FreeAll();
    TexturePageEntry_Forget(&entry);
}

TEST_F(TileDrawTest, DrawTilemapIgnoresTheElementsPlaceAndTheDrawColour)
{
    Tileset();
    auto* room = new CRoom();
    Room_SetCurrent(room);
    CLayer* layer = Layer_Create(room, 0, "Tiles", LAYER_KIND_WORLD);
    layer->x = 10;
    auto* map = static_cast<CLayerTilemapElement*>(Layer_AllocElement(LAYER_ELEMENT_TILEMAP));
    map->tileset = m_tileset;
    map->x = 64, map->y = 64;
    map->width = 2, map->height = 1;
    map->cells = {1, 2};
    const int32_t mapId = Layer_AddElement(room, layer, map, false);
    auto* sprite = static_cast<CLayerSpriteElement*>(Layer_AllocElement(LAYER_ELEMENT_SPRITE));
    const int32_t spriteId = Layer_AddElement(room, layer, sprite, false);
    GR_Draw_SetColour(0x0000FF);
    RoomDraw_State().visible = kScreen;  // as in a Draw event of a 640 x 480 pass
    ConsoleCapture console;
    auto call = [&](std::vector<Value> values) {
        std::vector<RValue> args(values.size());
        for (size_t k = 0; k < values.size(); ++k) args[k] = *values[k].get();
        RValue result;
        RValue_InitUndefined(&result);
        F_DrawTilemap(&result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(RValue_ToReal(&result), -1.0);
        return Drawn();
    };

    std::vector<VertexRequest> drawn = call({Value::Real(mapId), Value::Real(0), Value::Real(0)});
    ASSERT_EQ(Quads(drawn), 2);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).x, 0.0f);
    EXPECT_FLOAT_EQ(Vertex(drawn[0], 0).y, 0.0f);
    EXPECT_EQ(Vertex(drawn[0], 0).colour, 0xFFFFFFFFu);

    EXPECT_TRUE(call({Value::Real(spriteId), Value::Real(0), Value::Real(0)}).empty());
    EXPECT_TRUE(console.Contains("draw_tilemap() - couldn't find specified tilemap\n"));
    Runtime_SetStarted(true);  // a running game: the error is thrown
    EXPECT_EQ(brennik::test::RaisedMessage([&] { call({Value::Real(mapId)}); }),
              "draw_tilemap() - wrong number of arguments");
    Runtime_SetStarted(false);

    Room_SetCurrent(nullptr);
    delete room;
    RoomDraw_ResetState();
}

}  // namespace
