#include "assets/texture_builtins.h"

#include <cstdint>

#include "assets/background_table.h"
#include "assets/texture_pages.h"
#include "data/arrays/array_functions.h"
#include "graphics/draw_state.h"
#include "graphics/primitives.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/rvalue.h"

namespace {

void SetReals(RValue* result, const double (&values)[8])
{
    RValueArray* array = Array_NewValue(result, 8);
    for (int32_t i = 0; i < 8; ++i) RValue_SetReal(Array_ElementAt(array, i), values[i]);
}

void SetPointer(RValue* result, intptr_t value)
{
    RValue_Release(result);
    result->ptr = reinterpret_cast<void*>(value);
    result->flags = 0;
    result->kind = VALUE_PTR;
}

// The handle of a resolved argument: the entry's when it names one.
intptr_t HandleOf(int32_t index, const TexturePageEntry* entry)
{
    return entry != nullptr ? TexturePageEntry_Handle(entry) : index;
}

const CBackground* ExistingTileset(RValue* args)
{
    const int32_t index = KVGI32(args, 0);
    if (!Background_Exists(index)) {
        Error_Raise("Trying to get texture from non-existing tileset.");
        return nullptr;
    }
    return Background_Lookup(index);
}

}  // namespace

void Texture_SetEntryUVs(RValue* result, const TexturePageEntry* entry)
{
    const TextureRecord* record =
        entry != nullptr ? GR_Texture_Get(entry->texture, true, false, false, true) : nullptr;
    if (record == nullptr || entry->boundingWidth == 0 || entry->boundingHeight == 0) {
        SetReals(result, {0, 0, 1, 1, 0, 0, 1, 1});
        return;
    }
    const float iw = record->inverseWidth, ih = record->inverseHeight;
    SetReals(result, {entry->sourceX * iw, entry->sourceY * ih, (entry->sourceX + entry->sourceWidth) * iw,
                      (entry->sourceY + entry->sourceHeight) * ih, static_cast<double>(entry->targetX),
                      static_cast<double>(entry->targetY),
                      static_cast<double>(entry->targetWidth) / entry->boundingWidth,
                      static_cast<double>(entry->targetHeight) / entry->boundingHeight});
}

BUILTIN(F_TextureGetWidth)
{
    int32_t index = -1;
    const TexturePageEntry* entry = nullptr;
    const bool known = GR_Texture_ResolveValue(&args[0], &index, &entry);
    RValue_SetReal(result, known ? GR_Texture_GetUVWidth(HandleOf(index, entry)) : 1.0);
}

BUILTIN(F_TextureGetHeight)
{
    int32_t index = -1;
    const TexturePageEntry* entry = nullptr;
    const bool known = GR_Texture_ResolveValue(&args[0], &index, &entry);
    RValue_SetReal(result, known ? GR_Texture_GetUVHeight(HandleOf(index, entry)) : 1.0);
}

BUILTIN(F_TexturePreload)
{
    int32_t index = -1;
    if (GR_Texture_ResolveValue(&args[0], &index, nullptr)) GR_Texture_Prefetch(index);
}

BUILTIN(F_TextureSetPriority)
{
    // The device keeps no priority: the page is only made resident.
    int32_t index = -1;
    if (GR_Texture_ResolveValue(&args[0], &index, nullptr)) GR_Texture_Touch(index);
}

BUILTIN(F_TextureGlobalScale)
{
    const int32_t scale = KVGI32(args, 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        Error_Raise("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    Texture_SetGlobalScale(scale);
}

BUILTIN(F_TextureGetUvs)
{
    int32_t index = -1;
    const TexturePageEntry* entry = nullptr;
    GR_Texture_ResolveValue(&args[0], &index, &entry);
    Texture_SetEntryUVs(result, entry);
}

BUILTIN(F_DrawPrimitiveBeginTexture)
{
    const int32_t type = KVGI32(args, 0);
    int32_t index = -1;
    const TexturePageEntry* entry = nullptr;
    if (!GR_Texture_ResolveValue(&args[1], &index, &entry)) {
        // -1 asks for no texture; any other unknown value is refused.
        const RValue* v = &args[1];
        const bool none = (RValue_Kind(v) == VALUE_REAL && v->real == -1) ||
                          (RValue_Kind(v) == VALUE_INT32 && v->i32 == -1) ||
                          (RValue_Kind(v) == VALUE_INT64 && v->i64 == -1);
        if (!none) {
            Error_Raise("Illegal texture supplied.");
            return;
        }
        GR_Draw_PrimitiveBegin(type, -1, nullptr);
        return;
    }
    if (entry == nullptr) {
        GR_Draw_PrimitiveBegin(type, GR_Texture_RequestLoad(index, true, false, false, true) ? index : -1, nullptr);
        return;
    }
    // Texture coordinates 0..1 of an entry land on its place on the page.
    const TextureRecord* record = GR_Texture_GetRecord(index);
    if (record == nullptr || record->width <= 0 || record->height <= 0) {
        GR_Draw_PrimitiveBegin(type, index, nullptr);
        return;
    }
    const float pageWidth = record->width, pageHeight = record->height;
    const PrimitiveUVMap map{entry->targetWidth / pageWidth, entry->sourceX / pageWidth,
                             entry->targetHeight / pageHeight, entry->sourceY / pageHeight};
    GR_Draw_PrimitiveBegin(type, index, &map);
}

BUILTIN(F_TilesetGetTexture)
{
    const CBackground* tileset = ExistingTileset(args);
    if (tileset == nullptr) return;
    const TexturePageEntry* entry = tileset->GetTexturePage();
    SetPointer(result, entry != nullptr && TexturePageEntry_IsKnown(entry) ? TexturePageEntry_Handle(entry) : -1);
}

BUILTIN(F_TilesetGetUvs)
{
    const CBackground* tileset = ExistingTileset(args);
    if (tileset == nullptr) return;
    const TexturePageEntry* entry = tileset->GetTexturePage();
    Texture_SetEntryUVs(result, entry != nullptr && TexturePageEntry_IsKnown(entry) ? entry : nullptr);
}

void Texture_AddRows()
{
    Function_Add("texture_get_width", F_TextureGetWidth, 1, true);
    Function_Add("texture_get_height", F_TextureGetHeight, 1, true);
    Function_Add("texture_preload", F_TexturePreload, 1, true);
    Function_Add("texture_set_priority", F_TextureSetPriority, 2, true);
    Function_Add("texture_global_scale", F_TextureGlobalScale, 1, true);
    Function_Add("texture_get_uvs", F_TextureGetUvs, 1, true);
}
