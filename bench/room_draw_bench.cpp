// A room's layers drawn into the draw batch (the engine's CPU side only: no
// device, the batch emptied after each frame): a 1000 x 1000 tilemap of
// 32 x 32 tiles seen through a 640 x 480 view, and a layer of 2,000 sprite
// elements. Later changes to the layer walk and the tilemap path compare
// against these numbers.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_builder.h"
#include "world/draw/layer_draw.h"
#include "world/draw/tile_draw.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"

namespace {

void BM_RoomDrawTilemapAndSprites(benchmark::State& state)
{
    GR_Texture_FreeAll();
    Background_Clear();
    VertexBuilder_ResetState();
    std::vector<uint8_t> pixels(128 * 128 * 4, 0xFF);
    const int32_t page = GR_Texture_Create(128, 128, pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 0);
    std::vector<uint32_t> frames = {0, 1, 2, 3};
    auto* tileset = new CBackground();
    tileset->m_width = tileset->m_height = 64;
    tileset->m_texture = page;
    tileset->m_tileWidth = tileset->m_tileHeight = 32;
    tileset->m_tileColumns = 2;
    tileset->m_tileCount = 4;
    tileset->m_frameCount = 1;
    tileset->m_pFrames = frames.data();
    const int32_t tilesetIndex = Background_Add("bench tiles", tileset);

    TexturePageEntry entry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(page)};
    TexturePageEntry_Register(&entry);
    auto* sprite = new CSprite();
    sprite->m_width = sprite->m_height = 16;
    sprite->m_frameCount = 1;
    sprite->m_frames.push_back(&entry);
    sprite->ComputeMaxRadius();
    const int32_t spriteIndex = Sprite_Append(sprite, "spr_room_bench");

    auto* room = new CRoom();
    Room_SetCurrent(room);
    CLayer* tiles = Layer_Create(room, 100, "Tiles", LAYER_KIND_WORLD);
    auto* map = static_cast<CLayerTilemapElement*>(Layer_AllocElement(LAYER_ELEMENT_TILEMAP));
    map->tileset = tilesetIndex;
    map->width = map->height = 1000;
    map->cells.resize(1000u * 1000u);
    for (size_t k = 0; k < map->cells.size(); ++k) map->cells[k] = static_cast<uint32_t>(k % 4);
    Layer_AddElement(room, tiles, map, false);
    CLayer* sprites = Layer_Create(room, 0, "Sprites", LAYER_KIND_WORLD);
    for (int32_t i = 0; i < 2000; ++i) {
        auto* e = static_cast<CLayerSpriteElement*>(Layer_AllocElement(LAYER_ELEMENT_SPRITE));
        e->sprite = spriteIndex;
        e->x = static_cast<float>((i * 13) % 624);
        e->y = static_cast<float>((i * 7) % 464);
        Layer_AddElement(room, sprites, e, false);
    }
    RoomDraw_State().visible = CullRect{0, 0, 640, 480};

    for (auto _ : state) {
        Layer_DrawAll(LAYER_MASK_ROOM);
        VertexBuilder_ResetState();
    }
    state.SetItemsProcessed(state.iterations() * (21 * 16 + 2000));

    Room_SetCurrent(nullptr);
    delete room;
    Sprite_FreeAll();
    TexturePageEntry_Forget(&entry);
    Background_Clear();
    GR_Texture_FreeAll();
}
BENCHMARK(BM_RoomDrawTilemapAndSprites)->Unit(benchmark::kMicrosecond);

}  // namespace
