// The tile-set built-ins of the layer table: a tile set's texture and its
// UVs on the page, its name, and a struct describing its grid and its
// animated tiles.
#include <cstdio>
#include <string>
#include <vector>

#include "assets/background_table.h"
#include "assets/texture_builtins.h"
#include "assets/texture_pages.h"
#include "data/arrays/array_functions.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/object_base.h"
#include "runtime/struct_object.h"
#include "world/layers/layer_builtin_common.h"

namespace {

BUILTIN(F_TilesetGetName) { RValue_SetString(result, Background_GetName(KVGI32(args, 0))); }

// One member per tile whose animation shows more than the tile itself: its
// frames up to the first 0.
void FillFrames(KVObjectBase* frames, const CBackground* tileset)
{
    for (int32_t t = 0; t < tileset->m_tileCount; ++t) {
        std::vector<uint32_t> row;
        bool onlyItself = true;
        for (int32_t f = 0; f < tileset->m_frameCount; ++f) {
            const uint32_t tile = tileset->FrameTile(t, f);
            if (tile == 0) break;
            if (tile != static_cast<uint32_t>(t)) onlyItself = false;
            row.push_back(tile);
        }
        if (row.empty() || onlyItself) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%d", t);
        RValue* member = Struct_GetOrAddMember(frames, name);
        RValueArray* array = Array_NewValue(member, static_cast<int32_t>(row.size()));
        for (size_t k = 0; k < row.size(); ++k) RValue_SetReal(Array_ElementAt(array, static_cast<int32_t>(k)), row[k]);
    }
}

BUILTIN(F_TilesetGetInfo)
{
    const CBackground* tileset = Background_Lookup(KVGI32(args, 0));
    if (tileset == nullptr) return;
    KVObjectBase* info = Struct_CreatePlain(result);
    GC_PushRoot(info);
    const TexturePageEntry* entry = tileset->GetTexturePage();
    Struct_SetReal(info, "width", tileset->m_width, 0);
    Struct_SetReal(info, "height", tileset->m_height, 0);
    Struct_SetReal(info, "texture", entry != nullptr ? entry->texture : tileset->m_texture, 0);
    Struct_SetReal(info, "tile_width", tileset->m_tileWidth, 0);
    Struct_SetReal(info, "tile_height", tileset->m_tileHeight, 0);
    Struct_SetReal(info, "tile_horizontal_separator", tileset->m_tileHSeparator, 0);
    Struct_SetReal(info, "tile_vertical_separator", tileset->m_tileVSeparator, 0);
    Struct_SetReal(info, "tile_border_x", tileset->m_tileBorderX, 0);
    Struct_SetReal(info, "tile_border_y", tileset->m_tileBorderY, 0);
    Struct_SetReal(info, "tile_columns", tileset->m_tileColumns, 0);
    Struct_SetReal(info, "tile_count", tileset->m_tileCount, 0);
    Struct_SetReal(info, "frame_count", tileset->m_frameCount, 0);
    Struct_SetReal(info, "frame_length_ms", static_cast<double>(tileset->m_frameLength) / 1000.0, 0);
    RValue framesValue{};
    KVObjectBase* frames = Struct_CreatePlain(&framesValue);
    GC_PushRoot(frames);
    FillFrames(frames, tileset);
    Struct_SetObject(info, "frames", frames, 0);
    GC_PopRoot();
    Struct_SetReal(info, "sprite_index", tileset->m_spriteIndex, 0);
    GC_PopRoot();
}

}  // namespace

void Tileset_RegisterBuiltins()
{
    Function_Add("tileset_get_texture", F_TilesetGetTexture, 1, true);
    Function_Add("tileset_get_uvs", F_TilesetGetUvs, 1, true);
    Function_Add("tileset_get_name", F_TilesetGetName, 1, true);
    Function_Add("tileset_get_info", F_TilesetGetInfo, 1, true);
}
