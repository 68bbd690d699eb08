// The tilemap built-ins: tilemap elements made, found and removed on layers
// (layer_tilemap_), their cells read and written by cell or by room position,
// moved, resized, retiled and masked (tilemap_), and tile data words composed
// and taken apart (tile_).
#include <algorithm>
#include <cmath>

#include "assets/background_table.h"
#include "assets/sprite.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "world/layers/layer_builtin_common.h"
#include "world/layers/tile_data.h"

namespace {

using namespace LayerBuiltin;
using Tilemap = CLayerTilemapElement;

Tilemap* Find(RValue* args) { return FindKind<Tilemap>(TargetRoom(), KVGI32(args, 0), LAYER_ELEMENT_TILEMAP); }

void WarnMissing(const char* name) { Error_Warn("%s() - couldn't find specified tilemap\n", name); }

// A tilemap to act on, or null after the count error or the not-found warning.
Tilemap* Take(int argc, RValue* args, int count, const char* name, bool warn)
{
    if (!CountNamed(argc, count, name)) return nullptr;
    Tilemap* t = Find(args);
    if (t == nullptr && warn) WarnMissing(name);
    return t;
}

// A map has cells when it holds all of its width x height words (a map of
// no cells, or one whose words fell short, is "corrupted" to the readers).
bool HasCells(const Tilemap* t)
{
    return !t->cells.empty() && t->width > 0 && t->height > 0 &&
           t->cells.size() >= static_cast<size_t>(t->width) * static_cast<size_t>(t->height);
}
size_t CellIndex(const Tilemap* t, int32_t cx, int32_t cy) { return static_cast<size_t>(cy) * t->width + cx; }
uint32_t EffectiveIndex(const Tilemap* t, uint32_t word)
{
    return TileData::EffectiveIndex(word, t->mask, Layer_GlobalTileMask());
}

// The cell under a room position, in single precision: the column and row
// (not limited to the map) and whether the position lies on the map.
struct PixelCell {
    bool inside = false;
    int32_t column = 0, row = 0;
};

PixelCell MapPixel(const Tilemap* t, const CBackground* tileset, float x, float y)
{
    PixelCell cell;
    const float dx = x - (t->x + t->layer->x);
    const float dy = y - (t->y + t->layer->y);
    const float tw = static_cast<float>(tileset->m_tileWidth), th = static_cast<float>(tileset->m_tileHeight);
    if (dx < 0.0f || dx >= tw * static_cast<float>(t->width) || dy < 0.0f || dy >= th * static_cast<float>(t->height))
        return cell;
    cell.inside = true;
    cell.column = static_cast<int32_t>(std::floor(dx * (1.0f / tw)));
    cell.row = static_cast<int32_t>(std::floor(dy * (1.0f / th)));
    return cell;
}

size_t PixelCellIndex(const Tilemap* t, const PixelCell& c)
{
    const int32_t column = std::clamp(c.column, 0, t->width - 1);
    const int32_t row = std::clamp(c.row, 0, t->height - 1);
    return CellIndex(t, column, row);
}

// The pixel built-ins' shared start: a tilemap on a layer, with cells and a
// tileset; the errors use the built-in's name (`lineEnd` after the texts of
// the writer).
Tilemap* TakeForPixel(int argc, RValue* args, int count, const char* name, const char* lineEnd, CBackground** tileset)
{
    if (!CountNamed(argc, count, name)) return nullptr;
    Tilemap* t = Find(args);
    if (t == nullptr || t->layer == nullptr) {
        WarnMissing(name);
        return nullptr;
    }
    if (!HasCells(t)) {
        Error_Raise("%s() - tilemap element corrupted%s", name, lineEnd);
        return nullptr;
    }
    *tileset = Background_Lookup(t->tileset);
    if (*tileset == nullptr) {
        Error_Raise("%s() - could not find tileset for this map%s", name, lineEnd);
        return nullptr;
    }
    return t;
}

// --- layer_tilemap_ ---

BUILTIN(F_LayerTilemapCreate)
{
    RValue_SetRefValue(result, REFTYPE_TILEMAP, -1);
    if (!CountNamed(argc, 6, "layer_tilemap_create")) return;
    CRoom* room = TargetRoom();
    CLayer* layer = room != nullptr ? LayerArg(room, args, 0) : nullptr;
    if (layer == nullptr) {
        Error_Raise("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t tileset = KVGI32(args, 3);
    const float x = KVGF(args, 1), y = KVGF(args, 2);
    // A negative size is taken as 0 (a map without cells); a product above
    // the largest map is refused before anything is allocated.
    const int32_t width = std::max(KVGI32(args, 4), 0), height = std::max(KVGI32(args, 5), 0);
    const int64_t cells = Layer_TilemapCellCount(width, height);
    if (cells < 0) {
        Error_Raise("layer_tilemap_create() - tilemap of %d by %d cells is too large\n", width, height);
        return;
    }
    auto* t = static_cast<Tilemap*>(Layer_AllocElement(LAYER_ELEMENT_TILEMAP));
    t->tileset = tileset;
    t->x = x;
    t->y = y;
    t->width = width;
    t->height = height;
    t->cells.assign(static_cast<size_t>(cells), 0u);
    RValue_SetRefValue(result, REFTYPE_TILEMAP, AddElement(room, layer, t));
}

BUILTIN(F_LayerTilemapDestroy)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "layer_tilemap_destroy")) return;
    const int32_t id = KVGI32(args, 0);
    DestroyElement(TargetRoom(), id);
}

BUILTIN(F_LayerTilemapExists)
{
    RValue_SetReal(result, 0);
    if (!CountNamed(argc, 2, "layer_tilemap_exists")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) {
        Error_Warn("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    if (LayerHoldsKind(layer, KVGI32(args, 1), LAYER_ELEMENT_TILEMAP)) RValue_SetReal(result, 1);
}

// The tilemap named after its layer (as the room data names it), else the
// last tilemap of the list.
BUILTIN(F_LayerTilemapGetId)
{
    RValue_SetRefValue(result, REFTYPE_TILEMAP, -1);
    if (!CountNamed(argc, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = LayerArg(TargetRoom(), args, 0);
    if (layer == nullptr) {
        Error_Warn("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    if (!layer->name.empty())
        for (CLayerElement* e = layer->first; e != nullptr; e = e->next)
            if (!e->name.empty() && SameNameAnyCase(e->name, layer->name.c_str())) {
                if (e->kind == LAYER_ELEMENT_TILEMAP) {
                    RValue_SetRefValue(result, REFTYPE_TILEMAP, e->id);
                    return;
                }
                break;
            }
    for (CLayerElement* e = layer->last; e != nullptr; e = e->previous)
        if (e->kind == LAYER_ELEMENT_TILEMAP) {
            RValue_SetRefValue(result, REFTYPE_TILEMAP, e->id);
            return;
        }
}

Tilemap* TakeForMask(RValue* args)
{
    Tilemap* t = Find(args);
    return t != nullptr && t->layer != nullptr && HasCells(t) ? t : nullptr;
}

BUILTIN(F_LayerTilemapGetColmask)
{
    RValue_SetRefValue(result, REFTYPE_SPRITE, -1);
    Tilemap* t = TakeForMask(args);
    if (t == nullptr) return;
    if (t->collisionMask >= 0) {
        RValue_SetRefValue(result, REFTYPE_SPRITE, t->collisionMask);
        return;
    }
    if (const CBackground* tileset = Background_Lookup(t->tileset))
        RValue_SetRefValue(result, REFTYPE_SPRITE, tileset->m_spriteIndex);
}

BUILTIN(F_LayerTilemapSetColmask)
{
    RValue_SetReal(result, -1);
    Tilemap* t = TakeForMask(args);
    if (t == nullptr) return;
    const int32_t index = Arg_GetRefIndex(args, 1, REFTYPE_SPRITE, Sprite_Count(), nullptr, false, false);
    const CSprite* given = Sprite_Lookup(index);
    const CBackground* tileset = Background_Lookup(t->tileset);
    const CSprite* expected = tileset != nullptr ? Sprite_Lookup(tileset->m_spriteIndex) : nullptr;
    if (given == nullptr || expected == nullptr) return;
    if (given->m_width != expected->m_width || given->m_height != expected->m_height)
        Error_Raise("layer_tilemap_set_colmask size mismatch, expecting %d by %d and received %d by %d\n",
                    expected->m_width, expected->m_height, given->m_width, given->m_height);
    t->collisionMask = index;
    RValue_SetReal(result, 0);
}

// --- tilemap_: cells ---

BUILTIN(F_TilemapSet)
{
    RValue_SetBool(result, 0);
    if (!Count(argc, 4, "tilemap_set() - wrong number of arguments\n")) return;
    Tilemap* t = Find(args);
    if (t == nullptr) {
        WarnMissing("tilemap_set");
        return;
    }
    if (!HasCells(t)) {
        Error_Warn("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const uint32_t data = static_cast<uint32_t>(KVGI32(args, 1));
    const int32_t cx = KVGI32(args, 2), cy = KVGI32(args, 3);
    if (cx < 0 || cy < 0 || cx >= t->width || cy >= t->height) return;
    if (const CBackground* tileset = Background_Lookup(t->tileset))
        if (EffectiveIndex(t, data) >= static_cast<uint32_t>(std::max(tileset->m_tileCount, 0))) {
            Error_Warn("tilemap_set() - tile index outside tile set size\n");
            return;
        }
    t->cells[CellIndex(t, cx, cy)] = data;
    RValue_SetBool(result, 1);
}

BUILTIN(F_TilemapSetAtPixel)
{
    RValue_SetBool(result, 0);
    CBackground* tileset = nullptr;
    Tilemap* t = TakeForPixel(argc, args, 4, "tilemap_set_at_pixel", "\n", &tileset);
    if (t == nullptr) return;
    const uint32_t data = static_cast<uint32_t>(KVGI32(args, 1));
    const PixelCell cell = MapPixel(t, tileset, KVGF(args, 2), KVGF(args, 3));
    if (!cell.inside) return;
    if (EffectiveIndex(t, data) >= static_cast<uint32_t>(std::max(tileset->m_tileCount, 0))) {
        Error_Warn("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    t->cells[PixelCellIndex(t, cell)] = data;
    RValue_SetBool(result, 1);
}

BUILTIN(F_TilemapGet)
{
    RValue_SetReal(result, -1);
    Tilemap* t = Take(argc, args, 3, "tilemap_get", true);
    if (t == nullptr) return;
    if (!HasCells(t)) {
        Error_Raise("tilemap_get() - tilemap element corrupted");
        return;
    }
    const int32_t cx = KVGI32(args, 1), cy = KVGI32(args, 2);
    if (cx < 0 || cy < 0 || cx >= t->width || cy >= t->height) return;
    RValue_SetReal(result, t->cells[CellIndex(t, cx, cy)]);
}

BUILTIN(F_TilemapGetAtPixel)
{
    RValue_SetReal(result, -1);
    CBackground* tileset = nullptr;
    Tilemap* t = TakeForPixel(argc, args, 3, "tilemap_get_at_pixel", "", &tileset);
    if (t == nullptr) return;
    const PixelCell cell = MapPixel(t, tileset, KVGF(args, 1), KVGF(args, 2));
    if (cell.inside) RValue_SetReal(result, t->cells[PixelCellIndex(t, cell)]);
}

void CellAtPixel(RValue* result, int argc, RValue* args, const char* name, bool column)
{
    RValue_SetReal(result, -1);
    CBackground* tileset = nullptr;
    Tilemap* t = TakeForPixel(argc, args, 3, name, "", &tileset);
    if (t == nullptr) return;
    const PixelCell cell = MapPixel(t, tileset, KVGF(args, 1), KVGF(args, 2));
    if (cell.inside) RValue_SetReal(result, column ? cell.column : cell.row);
}
BUILTIN(F_TilemapGetCellXAtPixel) { CellAtPixel(result, argc, args, "tilemap_get_cell_x_at_pixel", true); }
BUILTIN(F_TilemapGetCellYAtPixel) { CellAtPixel(result, argc, args, "tilemap_get_cell_y_at_pixel", false); }

BUILTIN(F_TilemapClear)
{
    RValue_SetReal(result, -1);
    Tilemap* t = Take(argc, args, 2, "tilemap_clear", false);
    if (t == nullptr || t->layer == nullptr) return;
    if (!HasCells(t)) {
        Error_Raise("tilemap_clear() - tilemap element corrupted");
        return;
    }
    const uint32_t data = static_cast<uint32_t>(KVGI32(args, 1));
    std::fill(t->cells.begin(), t->cells.end(), data);
}

// --- tilemap_: fields ---

template <class F>
void Field(RValue* result, int argc, RValue* args, int count, const char* name, bool warn, F f)
{
    RValue_SetReal(result, -1);
    if (Tilemap* t = Take(argc, args, count, name, warn)) f(t);
}

BUILTIN(F_TilemapTileset) { Field(result, argc, args, 2, "tilemap_tileset", false, [&](Tilemap* t) { t->tileset = KVGI32(args, 1); }); }
BUILTIN(F_TilemapX) { Field(result, argc, args, 2, "tilemap_x", false, [&](Tilemap* t) { t->x = KVGF(args, 1); }); }
BUILTIN(F_TilemapY) { Field(result, argc, args, 2, "tilemap_y", false, [&](Tilemap* t) { t->y = KVGF(args, 1); }); }
BUILTIN(F_TilemapGetWidth) { Field(result, argc, args, 1, "tilemap_get_width", false, [&](Tilemap* t) { RValue_SetReal(result, t->width); }); }
BUILTIN(F_TilemapGetHeight) { Field(result, argc, args, 1, "tilemap_get_height", false, [&](Tilemap* t) { RValue_SetReal(result, t->height); }); }
BUILTIN(F_TilemapGetX) { Field(result, argc, args, 1, "tilemap_get_x", false, [&](Tilemap* t) { RValue_SetReal(result, t->x); }); }
BUILTIN(F_TilemapGetY) { Field(result, argc, args, 1, "tilemap_get_y", false, [&](Tilemap* t) { RValue_SetReal(result, t->y); }); }
BUILTIN(F_TilemapGetFrame) { Field(result, argc, args, 1, "tilemap_get_frame", true, [&](Tilemap* t) { RValue_SetReal(result, t->frameTime); }); }
BUILTIN(F_TilemapGetMask) { Field(result, argc, args, 1, "tilemap_get_mask", true, [&](Tilemap* t) { RValue_SetReal(result, t->mask); }); }
BUILTIN(F_TilemapSetMask) { Field(result, argc, args, 2, "tilemap_set_mask", true, [&](Tilemap* t) { t->mask = KVGU32(args, 1); }); }

BUILTIN(F_TilemapGetTileset)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "tilemap_get_tileset")) return;
    RValue_SetRefValue(result, REFTYPE_TILESET, -1);
    if (Tilemap* t = Find(args)) RValue_SetRefValue(result, REFTYPE_TILESET, t->tileset);
}

void TileSize(RValue* result, int argc, RValue* args, const char* name, bool width)
{
    Field(result, argc, args, 1, name, false, [&](Tilemap* t) {
        const CBackground* tileset = Background_Lookup(t->tileset);
        if (tileset == nullptr) {
            Error_Raise("%s() - could not find tileset for this map", name);
            return;
        }
        RValue_SetReal(result, width ? tileset->m_tileWidth : tileset->m_tileHeight);
    });
}
BUILTIN(F_TilemapGetTileWidth) { TileSize(result, argc, args, "tilemap_get_tile_width", true); }
BUILTIN(F_TilemapGetTileHeight) { TileSize(result, argc, args, "tilemap_get_tile_height", false); }

// Registered with one argument, called with two (the tilemap and the size).
void Resize(RValue* result, int argc, RValue* args, const char* name, bool width)
{
    Field(result, argc, args, 2, name, false, [&](Tilemap* t) {
        const int32_t size = KVGI32(args, 1);
        const int32_t w = width ? size : t->width, h = width ? t->height : size;
        if (!Layer_ResizeTilemap(t, w, h))
            Error_Warn("%s() - tilemap of %d by %d cells is too large\n", name, std::max(w, 1), std::max(h, 1));
    });
}
BUILTIN(F_TilemapSetWidth) { Resize(result, argc, args, "tilemap_set_width", true); }
BUILTIN(F_TilemapSetHeight) { Resize(result, argc, args, "tilemap_set_height", false); }

BUILTIN(F_TilemapSetGlobalMask)
{
    RValue_SetReal(result, -1);
    if (!CountNamed(argc, 1, "tilemap_set_global_mask")) return;
    Layer_SetGlobalTileMask(KVGU32(args, 0));
}
BUILTIN(F_TilemapGetGlobalMask) { RValue_SetReal(result, Layer_GlobalTileMask()); }

// --- tile_: the data word ---

// A word read back from a script: a real above 2^31 and its negative form
// give the same 32 bits.
uint32_t Word(RValue* args, int n) { return static_cast<uint32_t>(KVGI32(args, n)); }
void SetWord(RValue* result, uint32_t word) { RValue_SetReal(result, static_cast<int32_t>(word)); }

template <class F>
void TileWord(RValue* result, int argc, RValue*, int count, const char* name, F f)
{
    RValue_SetReal(result, -1);
    if (CountNamed(argc, count, name)) f();
}

BUILTIN(F_TileSetEmpty) { TileWord(result, argc, args, 1, "tile_set_empty", [&] { SetWord(result, TileData::Emptied(Word(args, 0))); }); }
BUILTIN(F_TileSetIndex)
{
    TileWord(result, argc, args, 2, "tile_set_index", [&] { SetWord(result, TileData::WithIndex(Word(args, 0), Word(args, 1))); });
}
void SetFlag(RValue* result, int argc, RValue* args, const char* name, uint32_t bit)
{
    TileWord(result, argc, args, 2, name, [&] { SetWord(result, TileData::WithBit(Word(args, 0), bit, KVGF(args, 1) > 0.5f)); });
}
BUILTIN(F_TileSetFlip) { SetFlag(result, argc, args, "tile_set_flip", TileData::kFlip); }
BUILTIN(F_TileSetMirror) { SetFlag(result, argc, args, "tile_set_mirror", TileData::kMirror); }
BUILTIN(F_TileSetRotate) { SetFlag(result, argc, args, "tile_set_rotate", TileData::kRotate); }

BUILTIN(F_TileGetEmpty)
{
    TileWord(result, argc, args, 1, "tilemap_tile_get_empty", [&] { RValue_SetReal(result, TileData::IsEmpty(Word(args, 0)) ? 1 : 0); });
}
BUILTIN(F_TileGetIndex)
{
    TileWord(result, argc, args, 1, "tilemap_tile_get_index", [&] { RValue_SetReal(result, TileData::Index(Word(args, 0))); });
}
BUILTIN(F_TileGetFlip)
{
    TileWord(result, argc, args, 1, "tilemap_tile_get_flip", [&] { RValue_SetReal(result, TileData::Flip(Word(args, 0)) ? 1 : 0); });
}
BUILTIN(F_TileGetMirror)
{
    TileWord(result, argc, args, 1, "tilemap_tile_get_mirror", [&] { RValue_SetReal(result, TileData::Mirror(Word(args, 0)) ? 1 : 0); });
}
BUILTIN(F_TileGetRotate)
{
    TileWord(result, argc, args, 1, "tilemap_tile_get_rotate", [&] { RValue_SetReal(result, TileData::Rotate(Word(args, 0)) ? 1 : 0); });
}

}  // namespace

void LayerTilemap_RegisterCreateAndWrite()
{
    Function_Add("layer_tilemap_get_id", F_LayerTilemapGetId, 1, true);
    Function_Add("layer_tilemap_exists", F_LayerTilemapExists, 2, true);
    Function_Add("layer_tilemap_get_colmask", F_LayerTilemapGetColmask, 1, true);
    Function_Add("layer_tilemap_set_colmask", F_LayerTilemapSetColmask, 2, true);
    Function_Add("layer_tilemap_create", F_LayerTilemapCreate, 6, true);
    Function_Add("layer_tilemap_destroy", F_LayerTilemapDestroy, 1, true);
    Function_Add("tilemap_tileset", F_TilemapTileset, 2, true);
    Function_Add("tilemap_x", F_TilemapX, 2, true);
    Function_Add("tilemap_y", F_TilemapY, 2, true);
    Function_Add("tilemap_set", F_TilemapSet, 4, true);
    Function_Add("tilemap_set_at_pixel", F_TilemapSetAtPixel, 4, true);
}

void LayerTilemap_RegisterReaders()
{
    Function_Add("tilemap_get_tileset", F_TilemapGetTileset, 1, true);
    Function_Add("tilemap_get_tile_width", F_TilemapGetTileWidth, 1, true);
    Function_Add("tilemap_get_tile_height", F_TilemapGetTileHeight, 1, true);
    Function_Add("tilemap_get_width", F_TilemapGetWidth, 1, true);
    Function_Add("tilemap_get_height", F_TilemapGetHeight, 1, true);
    Function_Add("tilemap_set_width", F_TilemapSetWidth, 1, true);
    Function_Add("tilemap_set_height", F_TilemapSetHeight, 1, true);
    Function_Add("tilemap_get_x", F_TilemapGetX, 1, true);
    Function_Add("tilemap_get_y", F_TilemapGetY, 1, true);
    Function_Add("tilemap_get", F_TilemapGet, 3, true);
    Function_Add("tilemap_get_at_pixel", F_TilemapGetAtPixel, 3, true);
    Function_Add("tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3, true);
    Function_Add("tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3, true);
    Function_Add("tilemap_clear", F_TilemapClear, 2, true);
}

void LayerTilemap_RegisterMasksAndWords()
{
    Function_Add("tilemap_set_global_mask", F_TilemapSetGlobalMask, 1, true);
    Function_Add("tilemap_get_global_mask", F_TilemapGetGlobalMask, 0, true);
    Function_Add("tilemap_set_mask", F_TilemapSetMask, 2, true);
    Function_Add("tilemap_get_mask", F_TilemapGetMask, 1, true);
    Function_Add("tilemap_get_frame", F_TilemapGetFrame, 1, true);
    Function_Add("tile_set_empty", F_TileSetEmpty, 1, true);
    Function_Add("tile_set_index", F_TileSetIndex, 2, true);
    Function_Add("tile_set_flip", F_TileSetFlip, 2, true);
    Function_Add("tile_set_mirror", F_TileSetMirror, 2, true);
    Function_Add("tile_set_rotate", F_TileSetRotate, 2, true);
    Function_Add("tile_get_empty", F_TileGetEmpty, 1, true);
    Function_Add("tile_get_index", F_TileGetIndex, 1, true);
    Function_Add("tile_get_flip", F_TileGetFlip, 1, true);
    Function_Add("tile_get_mirror", F_TileGetMirror, 1, true);
    Function_Add("tile_get_rotate", F_TileGetRotate, 1, true);
}
