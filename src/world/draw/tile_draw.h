// Drawing the picture elements of a layer: backgrounds, sprite elements,
// tile elements, tilemaps and single tiles. Tilemaps and single tiles are
// written straight into the draw batch when the tileset's texture allows
// (whole page or an untrimmed page entry), one textured quad per tile;
// otherwise each tile goes through the general textured-quad path.
//
// Main thread only, while a frame is being drawn.
#pragma once

#include <cstdint>

#include "graphics/view_culling.h"
#include "world/layers/tile_data.h"

class CBackground;
struct CLayer;
struct CLayerBackgroundElement;
struct CLayerSpriteElement;
struct CLayerTileElement;
struct CLayerTilemapElement;
struct D3DTexture;
struct TexturePageEntry;

// The parts of a tile data word that drawing reads.
struct TileWord {
    uint32_t index;  // 0 = empty
    bool mirror;     // flipped horizontally
    bool flip;       // flipped vertically
    bool rotate;     // turned 90 degrees clockwise, after mirror and flip
};
constexpr TileWord Tile_Decode(uint32_t word)
{
    return {TileData::Index(word), TileData::Mirror(word), TileData::Flip(word), TileData::Rotate(word)};
}

// The tile a tileset shows for tile index `index` in animation frame
// `frame`; 0 (nothing) for an index not below the tile count, a tileset
// without frames or tiles, or an empty entry. The frame wraps into
// 0 .. frame_count - 1, negative frames included.
uint32_t Tileset_FrameTile(const CBackground* tileset, uint32_t index, int64_t frame);

// How a tileset's tiles are textured: batched (a device texture and a grid
// of UVs) or through the general path (the page entry).
struct TileTexture {
    bool batched = false;
    D3DTexture* texture = nullptr;
    float uStep = 0, uOffset = 0, uWidth = 0;
    float vStep = 0, vOffset = 0, vHeight = 0;
    float c = 1, d = 1;  // source over bounding size of the entry
    const TexturePageEntry* entry = nullptr;
};
// False when the tileset cannot draw (no tiles, frames, columns or tile
// size, or no usable texture).
bool Tileset_ResolveTexture(const CBackground* tileset, TileTexture* out);

// One tile word at (x, y) in the current draw colour and alpha.
void Tileset_DrawTile(const CullRect& visible, const CBackground* tileset, uint32_t word, int32_t frame, float x,
                      float y, float depth);
// A tilemap in white at full alpha. With a layer its corner is the layer's
// offset plus the element's position and the depth is the current draw
// depth; without one, (x, y) and `depth` are used.
void Layer_DrawTilemap(const CullRect& visible, const CLayer* layer, const CLayerTilemapElement* tilemap, float x,
                       float y, float depth);
void Layer_DrawBackgroundElement(const CullRect& visible, const CLayer* layer, const CLayerBackgroundElement* element);
void Layer_DrawSpriteElement(const CLayer* layer, const CLayerSpriteElement* element);
void Layer_DrawTileElement(const CullRect& visible, const CLayer* layer, const CLayerTileElement* element);

// The general path of a tileset: a rectangle of its image drawn with a
// scale, an angle (degrees), four corner colours (top-left, top-right,
// bottom-right, bottom-left) and an alpha.
bool Background_DrawGeneral(const CBackground* tileset, float left, float top, float width, float height, float x,
                            float y, float xScale, float yScale, float angle, const uint32_t colours[4], float alpha);
