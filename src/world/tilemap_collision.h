// Collision against a tilemap layer element: whether a point, rectangle,
// ellipse, segment or an instance's collision shape meets a non-empty tile,
// optionally down to the pixels of the tile's collision mask. The element is
// looked up by id in the target room of the layer built-ins; on a hit the
// tilemap's reference is appended to the list when one is given.
//
// A tilemap whose tileset has a tile size of 0, or whose mask sprite is
// narrower than one tile, collides with nothing.
#pragma once

#include <cstdint>

#include "world/collision_queries.h"

class CBackground;
struct TileQuad;

// The tile data word: bits 0..18 the tile index, 28 mirror, 29 flip, 30 rotate.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 1u << 28;
constexpr uint32_t TILE_FLIP = 1u << 29;
constexpr uint32_t TILE_ROTATE = 1u << 30;

// The tile's corners in the mask sprite (columns of pitch tile width +
// separation across the sprite), in cell order after mirror, flip and
// rotation; false when the sheet holds no whole column.
bool Tile_GetSourceQuad(uint32_t tileNumber, uint32_t word, const CBackground* tileset, int32_t sheetWidth,
                        TileQuad* out);

bool Tilemap_PointPlace(float x, float y, int32_t elementId, CollisionHitList* list);
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t elementId, CollisionHitList* list,
                           bool precise);
// The ellipse inscribed in the rectangle.
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t elementId, CollisionHitList* list,
                              bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t elementId, CollisionHitList* list,
                           bool precise);
// The instance's collision shape moved to (x, y); its position and box are
// as they were afterwards, hit or not.
bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int32_t elementId, CollisionHitList* list,
                           bool precise);
