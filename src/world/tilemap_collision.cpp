#include "world/tilemap_collision.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "assets/background_table.h"
#include "assets/sprite.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/instance_collision.h"
#include "runtime/rvalue.h"
#include "world/layers/layer_builtins.h"
#include "world/layers/layers.h"

namespace {

// What every test reads of a tilemap, checked once before any cell.
struct MapView {
    CLayerTilemapElement* map = nullptr;
    const CBackground* tileset = nullptr;
    const CSprite* sheet = nullptr;  // the tile mask sprite
    double ox = 0, oy = 0;
    double tw = 0, th = 0;
    int32_t frame = 0;
    uint32_t mask = 0;
    bool sheetPrecise = false;

    // The tile number a cell draws, 0 when it does not count.
    uint32_t TileAt(int32_t column, int32_t row, uint32_t* word) const
    {
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(map->width) + static_cast<size_t>(column);
        if (at >= map->cells.size()) return 0;
        *word = map->cells[at] & mask;
        const uint32_t index = *word & TILE_INDEX_MASK;
        if (index == 0) return 0;
        return tileset->FrameTile(static_cast<int32_t>(index), frame);
    }
    TileQuad Cell(int32_t column, int32_t row) const
    {
        const float l = static_cast<float>(ox + column * tw), t = static_cast<float>(oy + row * th);
        const float r = static_cast<float>(ox + (column + 1) * tw), b = static_cast<float>(oy + (row + 1) * th);
        return {{l, r, r, l}, {t, t, b, b}};
    }
    bool Source(uint32_t tile, uint32_t word, TileQuad* out) const
    {
        return Tile_GetSourceQuad(tile, word, tileset, sheet->m_width, out);
    }
};

// The common start: the element, its tileset and mask sprite. Errors name
// the test; false (after the message for a missing tileset) when the map
// cannot collide.
bool OpenMap(int32_t elementId, const char* missingTileset, MapView* view)
{
    CLayer* layer = nullptr;
    CLayerElement* element = Layer_FindElement(Layer_GetTargetRoom(), elementId, &layer);
    if (element == nullptr || element->kind != LAYER_ELEMENT_TILEMAP || layer == nullptr) return false;
    auto* map = static_cast<CLayerTilemapElement*>(element);
    if (map->cells.empty() || map->width <= 0 || map->height <= 0) return false;
    const CBackground* tileset = Background_Lookup(map->tileset);
    if (tileset == nullptr) {
        Error_Raise("%s", missingTileset);
        return false;
    }
    const int32_t sheetIndex = map->collisionMask != -1 ? map->collisionMask : tileset->m_spriteIndex;
    const CSprite* sheet = Sprite_Lookup(sheetIndex);
    if (sheet == nullptr || sheet->m_frameCount <= 0) return false;
    // A tile of no size, or a sheet narrower than one tile, would divide by
    // zero: such a map has no collision.
    const int32_t pitch = tileset->m_tileWidth + tileset->m_tileHSeparator;
    if (tileset->m_tileWidth <= 0 || tileset->m_tileHeight <= 0 || pitch <= 0 || sheet->m_width / pitch <= 0)
        return false;
    view->map = map;
    view->tileset = tileset;
    view->sheet = sheet;
    view->ox = static_cast<double>(layer->x) + map->x;
    view->oy = static_cast<double>(layer->y) + map->y;
    view->tw = tileset->m_tileWidth;
    view->th = tileset->m_tileHeight;
    int32_t frame = std::isfinite(map->frameTime) ? static_cast<int32_t>(map->frameTime) : 0;
    if (tileset->m_frameCount > 0) {
        frame %= tileset->m_frameCount;
        if (frame < 0) frame += tileset->m_frameCount;
    }
    view->frame = frame;
    view->mask = map->mask & Layer_GlobalTileMask();
    view->sheetPrecise = sheet->m_collisionKind == SPRITE_COLLISION_PRECISE;
    return true;
}

void Hit(CollisionHitList* list, int32_t elementId)
{
    if (list != nullptr)
        list->push_back({nullptr, (static_cast<int64_t>(REFTYPE_TILEMAP) << 32) | static_cast<uint32_t>(elementId)});
}

// The cells under a shape's bounding box: columns, then rows within each.
struct CellRange {
    int32_t firstColumn, lastColumn, firstRow, lastRow;
    bool Empty() const { return firstColumn > lastColumn || firstRow > lastRow; }
};

CellRange RangeOf(const MapView& v, double x1, double y1, double x2, double y2)
{
    double c1 = (x1 - v.ox) / v.tw, c2 = (x2 - v.ox) / v.tw;
    double r1 = (y1 - v.oy) / v.th, r2 = (y2 - v.oy) / v.th;
    if (c1 > c2) std::swap(c1, c2);
    if (r1 > r2) std::swap(r1, r2);
    CellRange range{0, -1, 0, -1};
    if (!std::isfinite(c1) || !std::isfinite(c2) || !std::isfinite(r1) || !std::isfinite(r2)) return range;
    c2 = std::min(c2, static_cast<double>(v.map->width - 1));
    r2 = std::min(r2, static_cast<double>(v.map->height - 1));
    // From the minima raised to 0 and truncated, while not past the clamped
    // maxima: a shape left of or above the map visits nothing, nor one whose
    // first cell lies right of or below it.
    if (c1 >= v.map->width || r1 >= v.map->height) return range;
    range.firstColumn = static_cast<int32_t>(std::max(c1, 0.0));
    range.firstRow = static_cast<int32_t>(std::max(r1, 0.0));
    range.lastColumn = c2 >= range.firstColumn ? static_cast<int32_t>(std::floor(c2)) : range.firstColumn - 1;
    range.lastRow = r2 >= range.firstRow ? static_cast<int32_t>(std::floor(r2)) : range.firstRow - 1;
    return range;
}

// Visits the counting cells of a range until test answers true.
template <typename Test>
bool AnyCell(const MapView& v, const CellRange& range, Test&& test)
{
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column)
        for (int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            uint32_t word = 0;
            const uint32_t tile = v.TileAt(column, row, &word);
            if (tile != 0 && test(column, row, tile, word)) return true;
        }
    return false;
}

// The cell overlaps the closed rectangle: its right edge past the minimum,
// its left edge not past the maximum.
bool Overlaps(const TileQuad& cell, double minX, double minY, double maxX, double maxY)
{
    return cell.x[1] > minX && cell.x[0] <= maxX && cell.y[2] > minY && cell.y[0] <= maxY;
}

}  // namespace

bool Tile_GetSourceQuad(uint32_t tileNumber, uint32_t word, const CBackground* tileset, int32_t sheetWidth,
                        TileQuad* out)
{
    const int32_t pitchX = tileset->m_tileWidth + tileset->m_tileHSeparator;
    const int32_t pitchY = tileset->m_tileHeight + tileset->m_tileVSeparator;
    if (pitchX <= 0 || sheetWidth / pitchX <= 0) return false;
    const uint32_t columns = static_cast<uint32_t>(sheetWidth / pitchX);
    const auto column = static_cast<float>(tileNumber % columns);
    const auto row = static_cast<float>(tileNumber / columns);
    float x0 = column * static_cast<float>(pitchX), x1 = x0 + static_cast<float>(tileset->m_tileWidth);
    float y0 = row * static_cast<float>(pitchY), y1 = y0 + static_cast<float>(tileset->m_tileHeight);
    if (word & TILE_MIRROR) std::swap(x0, x1);
    if (word & TILE_FLIP) std::swap(y0, y1);
    TileQuad q{{x0, x1, x1, x0}, {y0, y0, y1, y1}};
    if (word & TILE_ROTATE) {
        const TileQuad old = q;
        for (int i = 0; i < 4; ++i) {
            q.x[i] = old.x[(i + 3) % 4];
            q.y[i] = old.y[(i + 3) % 4];
        }
    }
    *out = q;
    return true;
}

bool Tilemap_PointPlace(float x, float y, int32_t elementId, CollisionHitList* list)
{
    MapView v;
    if (!OpenMap(elementId, "Tilemap_PointPlace() - could not find tileset for this map", &v)) return false;
    const double u = (x - v.ox) / v.tw, w = (y - v.oy) / v.th;
    if (!(u >= 0.0) || !(w >= 0.0) || u >= v.map->width || w >= v.map->height) return false;
    const auto column = static_cast<int32_t>(u), row = static_cast<int32_t>(w);
    uint32_t word = 0;
    const uint32_t tile = v.TileAt(column, row, &word);
    if (tile == 0) return false;
    if (v.sheetPrecise) {
        TileQuad s;
        if (!v.Source(tile, word, &s)) return false;
        const double k = u - column, l = w - row;
        const double ix = std::round(s.x[0] + k * (s.x[1] - s.x[0]) + l * (s.x[3] - s.x[0]));
        const double iy = std::round(s.y[0] + k * (s.y[1] - s.y[0]) + l * (s.y[3] - s.y[0]));
        // The tile's own rectangle in the sheet, whatever its transform.
        const int32_t pitchX = v.tileset->m_tileWidth + v.tileset->m_tileHSeparator;
        const int32_t pitchY = v.tileset->m_tileHeight + v.tileset->m_tileVSeparator;
        const uint32_t columns = static_cast<uint32_t>(v.sheet->m_width / pitchX);
        const double left = static_cast<double>(tile % columns) * pitchX, top = static_cast<double>(tile / columns) * pitchY;
        const double cx = std::clamp(ix, left, left + v.tw - 1), cy = std::clamp(iy, top, top + v.th - 1);
        if (!v.sheet->PointInMask(static_cast<float>(cx), static_cast<float>(cy), 0, 1.0f, 1.0f, false)) return false;
    }
    Hit(list, elementId);
    return true;
}

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t elementId, CollisionHitList* list,
                           bool precise)
{
    MapView v;
    if (!OpenMap(elementId, "Tilemap_CollisionRect() - could not find tileset for this map", &v)) return false;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool byMask = precise && v.sheetPrecise;
    const bool hit = AnyCell(v, RangeOf(v, x1, y1, x2, y2), [&](int32_t c, int32_t r, uint32_t tile, uint32_t word) {
        if (!byMask) return true;
        const TileQuad cell = v.Cell(c, r);
        if (!Overlaps(cell, minX, minY, maxX, maxY)) return false;
        TileQuad s;
        return v.Source(tile, word, &s) && v.sheet->RectInMask(cell, s, minX, minY, maxX, maxY);
    });
    if (hit) Hit(list, elementId);
    return hit;
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t elementId, CollisionHitList* list,
                              bool precise)
{
    MapView v;
    if (!OpenMap(elementId, "Tilemap_CollisionRect() - could not find tileset for this map", &v)) return false;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool byMask = precise && v.sheetPrecise;
    const bool hit = AnyCell(v, RangeOf(v, x1, y1, x2, y2), [&](int32_t c, int32_t r, uint32_t tile, uint32_t word) {
        const TileQuad cell = v.Cell(c, r);
        if (!byMask) return CSprite_EllipseInRect(cell, minX, minY, maxX, maxY);
        if (!Overlaps(cell, minX, minY, maxX, maxY)) return false;
        TileQuad s;
        return v.Source(tile, word, &s) && v.sheet->EllipseInMask(cell, s, minX, minY, maxX, maxY);
    });
    if (hit) Hit(list, elementId);
    return hit;
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t elementId, CollisionHitList* list,
                           bool precise)
{
    MapView v;
    if (!OpenMap(elementId, "Tilemap_CollisionLine() - could not find tileset for this map", &v)) return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const CellRange range = RangeOf(v, x1, y1, x2, y2);
    if (range.Empty()) return false;
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool byMask = precise && v.sheetPrecise;
    const bool hit = AnyCell(v, range, [&](int32_t c, int32_t r, uint32_t tile, uint32_t word) {
        const TileQuad cell = v.Cell(c, r);
        if (!byMask) return CSprite_LineInRect(cell, x1, y1, x2, y2);
        if (!Overlaps(cell, x1, minY, x2, maxY)) return false;
        float sx1 = x1, sy1 = y1, sx2 = x2, sy2 = y2;
        if (x1 != x2) {
            const float slope = (y2 - y1) / (x2 - x1);
            sx1 = std::max(x1, cell.x[0]);
            sy1 = y1 + (sx1 - x1) * slope;
            sx2 = std::min(x2, cell.x[1]);
            sy2 = sy1 + (sx2 - sx1) * slope;
            if ((sy1 < cell.y[0] && sy2 < cell.y[0]) || (sy1 >= cell.y[2] && sy2 >= cell.y[2])) return false;
        }
        TileQuad s;
        return v.Source(tile, word, &s) && v.sheet->LineInMask(cell, s, sx1, sy1, sx2, sy2);
    });
    if (hit) Hit(list, elementId);
    return hit;
}

bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int32_t elementId, CollisionHitList* list,
                           bool precise)
{
    if (instance->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) Compute_BoundingBox(instance, true);
    const float oldX = instance->m_x, oldY = instance->m_y;
    const BoundingBox oldBox = instance->m_bbox;
    const uint32_t oldFlags = instance->m_instFlags & (INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_PRECISE);
    auto restore = [&]() {
        instance->m_x = oldX;
        instance->m_y = oldY;
        instance->m_bbox = oldBox;
        instance->m_instFlags = (instance->m_instFlags & ~(INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_PRECISE)) | oldFlags;
    };
    instance->SetPosition(x, y);
    if (instance->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) Compute_BoundingBox(instance, false);
    const CSprite* image = Sprite_Lookup(instance->m_maskIndex >= 0 ? instance->m_maskIndex : instance->m_spriteIndex);
    MapView v;
    if (image == nullptr || image->m_frameCount <= 0 ||
        !OpenMap(elementId, "Tilemap_InstancePlace() - could not find tileset for this map", &v)) {
        restore();
        return false;
    }
    const BoundingBox box = instance->m_bbox;
    const double mapRight = v.ox + v.map->width * v.tw, mapBottom = v.oy + v.map->height * v.th;
    CellRange range{0, -1, 0, -1};
    const double c1 = (std::max<double>(box.left, v.ox) - v.ox) / v.tw;
    const double c2 = (std::min<double>(box.right, mapRight) - v.ox) / v.tw;
    const double r1 = (std::max<double>(box.top, v.oy) - v.oy) / v.th;
    const double r2 = (std::min<double>(box.bottom, mapBottom) - v.oy) / v.th;
    if (std::isfinite(c1) && std::isfinite(c2) && std::isfinite(r1) && std::isfinite(r2) && c2 >= 0.0 && r2 >= 0.0) {
        range.firstColumn = static_cast<int32_t>(std::max(c1, 0.0));
        range.lastColumn = static_cast<int32_t>(std::min(c2, static_cast<double>(v.map->width - 1)));
        range.firstRow = static_cast<int32_t>(std::max(r1, 0.0));
        range.lastRow = static_cast<int32_t>(std::min(r2, static_cast<double>(v.map->height - 1)));
    }
    const bool byMask = precise && (v.sheetPrecise || image->m_collisionKind == SPRITE_COLLISION_PRECISE);
    const int32_t frame = image->m_frameCount > 0
                              ? static_cast<int32_t>(std::fmod(std::max(0.0, std::floor(static_cast<double>(instance->m_imageIndex))),
                                                               static_cast<double>(image->m_frameCount)))
                              : 0;
    const bool hit = AnyCell(v, range, [&](int32_t c, int32_t r, uint32_t tile, uint32_t word) {
        const TileQuad cell = v.Cell(c, r);
        if (byMask) {
            TileQuad s;
            return v.Source(tile, word, &s) &&
                   image->InstanceInTileMask(frame, box, instance->m_x, instance->m_y, instance->m_imageXScale,
                                             instance->m_imageYScale, instance->m_imageAngle, cell, s, v.sheet);
        }
        const double left = std::floor(std::max<double>(box.left, cell.x[0]) + 0.49999);
        const double top = std::floor(std::max<double>(box.top, cell.y[0]) + 0.49999);
        const double right = std::floor(std::min<double>(box.right, cell.x[1]) + 0.5);
        const double bottom = std::floor(std::min<double>(box.bottom, cell.y[2]) + 0.5);
        return left < right && top < bottom;
    });
    restore();
    if (hit) Hit(list, elementId);
    return hit;
}
