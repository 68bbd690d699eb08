#include "world/draw/tile_builtins.h"

#include <cmath>

#include "assets/background_table.h"
#include "graphics/draw_state.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/rvalue.h"
#include "world/draw/layer_draw.h"
#include "world/draw/tile_draw.h"
#include "world/layers/layer_builtins.h"
#include "world/layers/layers.h"

namespace {

// A frame that is not a finite number counts as 0; drawing wraps the rest
// into the tileset's frames.
int32_t FrameArg(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL) return 0;
    const double d = RValue_ToReal(v);
    if (!std::isfinite(d)) return 0;
    return Real_ToIntClamped<int32_t>(d);
}

float DrawDepth(const CInstance* self, bool useSelf)
{
    if (Layer_DrawDepthForced()) return Depth_Clamp(Layer_ForcedDepth());
    if (useSelf && self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE) return Depth_Clamp(self->m_depth);
    return Depth_Clamp(Draw_GetCurrentDepth());
}

int32_t IdArg(RValue* args, int n)
{
    if (RValue_Kind(&args[n]) == VALUE_REF) return Ref_Index(&args[n]);
    return KVGI32(args, n);
}

}  // namespace

BUILTIN(F_DrawTile)
{
    RValue_SetReal(result, -1);
    if (argc != 5) {
        Error_Raise("draw_tile() - wrong number of arguments");
        return;
    }
    const CBackground* tileset = Background_Lookup(IdArg(args, 0));
    if (tileset == nullptr) {
        Error_Warn("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t data = static_cast<uint32_t>(KVGI32(args, 1));
    if (TileData::Index(data) >= static_cast<uint32_t>(tileset->m_tileCount)) {
        Error_Warn("draw_tile() - tile index outside tile set count\n");
        return;
    }
    const int32_t frame = FrameArg(&args[2]);
    const float x = KVGF(args, 3);
    const float y = KVGF(args, 4);
    Tileset_DrawTile(RoomDraw_State().visible, tileset, data, frame, x, y, DrawDepth(self, true));
}

BUILTIN(F_DrawTilemap)
{
    RValue_SetReal(result, -1);
    if (argc != 3) {
        Error_Raise("draw_tilemap() - wrong number of arguments");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    CLayerElement* element = room != nullptr ? Layer_FindElement(room, IdArg(args, 0)) : nullptr;
    if (element == nullptr || element->kind != LAYER_ELEMENT_TILEMAP) {
        Error_Warn("draw_tilemap() - couldn't find specified tilemap\n");
        return;
    }
    const auto* tilemap = static_cast<const CLayerTilemapElement*>(element);
    if (tilemap->cells.empty()) {
        Error_Raise("draw_tilemap() - tilemap element corrupted");
        return;
    }
    const float x = KVGF(args, 1);
    const float y = KVGF(args, 2);
    Layer_DrawTilemap(RoomDraw_State().visible, nullptr, tilemap, x, y, DrawDepth(self, false));
}
